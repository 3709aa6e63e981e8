#pragma once

#include "render/moAPostEffect.h"

class moTexture;

// The closing screen: the picture bent by a pressure field, with the
// fluid's ink and the end image mixed in.
class moPEEndEffect : public moAPostEffect {
    MO_REGISTERED_CLASS(moPEEndEffect, moAPostEffect)

public:
    moPEEndEffect();
    void apply() override;

    void setDisTexture(moTexture* texture) { distortion_ = texture; }
    void setInkTexture(moTexture* texture) { ink_ = texture; }
    void setEndTexture(moTexture* texture) { end_ = texture; }

private:
    moTexture* distortion_ = nullptr;
    moTexture* ink_ = nullptr;
    moTexture* end_ = nullptr;
};

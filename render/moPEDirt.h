#pragma once

#include "render/moAPostEffect.h"

class moTexture;

// Lays a darkening image over the picture, fading it in over the first ten
// seconds of the scene.
class moPEDirt : public moAPostEffect {
    MO_REGISTERED_CLASS(moPEDirt, moAPostEffect)

public:
    static constexpr float fadeSeconds = 10.0f;

    moPEDirt();
    void handleEvent(moManagerEvent* event) override;
    void apply() override;

    float getSceneDuration() const { return sceneDuration_; }
    moTexture* getDarkeningTexture() const { return darkening_; }

private:
    moTexture* darkening_ = nullptr;
    float sceneDuration_ = 0.0f;
};

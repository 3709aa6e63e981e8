#pragma once

#include "render/moAPostEffect.h"

class moMaterialDepthMotion;

// Motion blur: every pixel averages 12 samples of the source along its
// screen velocity, taken from the depth-motion material's targets and
// scaled to the motion of a hundredth of a second.
class moPEDepthMotion : public moAPostEffect {
    MO_REGISTERED_CLASS(moPEDepthMotion, moAPostEffect)

public:
    static constexpr int samples = 12;

    moPEDepthMotion();
    void apply() override;
    void setMaterial(moMaterialDepthMotion* material) { material_ = material; }

    // 0.01 / frame time; 0 (no blur) for a frame that took no time.
    static float blurConstant(float seconds);

private:
    moMaterialDepthMotion* material_ = nullptr;
};

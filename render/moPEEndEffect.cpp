/*
 * Binds the source picture and three textures set from outside, then draws them together.
 */
#include "render/moPEEndEffect.h"

#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"

moPEEndEffect::moPEEndEffect() {
    setPixelFragment("psEndEffect", "moPSEndEffect");
}

void moPEEndEffect::apply() {
    clearTarget();
    // The return type is spelled out because the two branches have different types. A texture that
    // was never set is passed on as null.
    auto texture = [](moTexture* t) -> moDeviceBaseTexture* {
        return t != nullptr ? t->getTexture() : nullptr;
    };
    bindSampler("disTex", texture(distortion_), true);
    bindSampler("sourceTex", getSourceTexture(), true);
    bindSampler("inkTex", texture(ink_), true);
    bindSampler("endTex", texture(end_), true);
    drawAndRequeue();
}

/*
 * Feeds the motion blur shader with the source picture, two velocity images and a blur scale that
 * depends on the frame time. apply() binds and sets everything before drawing, then takes the
 * velocity images off the device again. Without a material the effect still draws, with null bound
 * for both images.
 */
#include "render/moPEDepthMotion.h"

#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moTexture.h"

moPEDepthMotion::moPEDepthMotion() {
    setPixelFragment("psDepthMotion", "moPSPEDepthMotion");
}

float moPEDepthMotion::blurConstant(float seconds) {
    // A frame of 0.02 s gives 0.5 and one of 0.005 s gives 2, so the blur length does not follow
    // the frame rate. The test also prevents a division by zero.
    return seconds > 0.0f ? 0.01f / seconds : 0.0f;
}

void moPEDepthMotion::apply() {
    moTexture* velocity = material_ != nullptr ? material_->getVelocityTexture() : nullptr;
    moTexture* previous = material_ != nullptr ? material_->getPrevVelocityTexture() : nullptr;
    bindSampler("sourceTexture", getSourceTexture(), true);
    bindSampler("velocityTexture", velocity != nullptr ? velocity->getTexture() : nullptr, false);
    bindSampler("prevVelocityTexture", previous != nullptr ? previous->getTexture() : nullptr,
                false);
    if (moConstantTable* ps = getPixelConstants()) {
        ps->SetFloat("PixelBlurConst", blurConstant(frameTime));
        ps->SetInt("NumberOfPostProcessSamples", samples);
    }
    drawAndRequeue();
    // The velocity targets are drawn into again next frame: unbind them.
    if (moConstantTable* ps = getPixelConstants()) {
        moDevice* device = moActiveDevice();
        for (const char* name : {"velocityTexture", "prevVelocityTexture"}) {
            const std::uint32_t stage = ps->GetSamplerIndex(name);
            // A sampler the shader does not use has no stage, so there is nothing to unbind for
            // it.
            if (stage != moConstantTable::noSampler)
                device->SetTexture(stage, nullptr);
        }
    }
}

#pragma once

#include "render/moAMaterial.h"

class moTexture;
class moDeviceSurface;

// Draws the distance from the camera (scaled by 0.5 / (far − near)) into a
// floating-point image: screen-sized for the ambient-occlusion effect, or of
// its own size with its own depth buffer for the light's shadow map.
// Parallax and volume nodes are left out: they write it themselves.
class moMaterialNormalDepth : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialNormalDepth, moAMaterial)

public:
    moMaterialNormalDepth() = default;

    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstNormalDepthVS", "moVSNormalDepth");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "secondNormalDepthVS", "moVSNormalDepth");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "firstNormalDepthPS", "moPSNormalDepth");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "secondNormalDepthPS", "moPSNormalDepth");
    }

    void handleEvent(moManagerEvent* event) override;
    void render() override;

    void setSize(int width, int height);
    moDeviceSurface* getTargetSurface() const;
    moTexture* getTarget() const { return target_; }

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    moTexture* target_ = nullptr;
    moTexture* depthBuffer_ = nullptr;
    bool customSize_ = false;
    int width_ = 0, height_ = 0;
};

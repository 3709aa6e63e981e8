/*
 * Pairs two fixed velocity images with two pointers that tell which of them this frame draws and
 * which the last one drew. The images are made on EV_INITIALIZE; until then the getters give null.
 */
#pragma once

#include "render/moAMaterial.h"

class moTexture;
class moDeviceSurface;

// Draws every node's screen-space velocity (this frame's against last
// frame's matrices) into a floating-point pair of targets that swap every
// frame, for the motion blur.
class moMaterialDepthMotion : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialDepthMotion, moAMaterial)

public:
    moMaterialDepthMotion() = default;

    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstDepthBlur", "moVSDepthBlur");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "secondDepthBlur", "moVSDepthBlur");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "psFirstDepthBlur", "moPSDepthBlur");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psSecondDepthBlur", "moPSDepthBlur");
    }

    void handleEvent(moManagerEvent* event) override;
    void render() override;

    // A surface kept over a frame end belongs to the previous image, so ask again each frame.
    moDeviceSurface* getVelocitySurface() const;
    moTexture* getVelocityTexture() const { return current_; }
    moTexture* getPrevVelocityTexture() const { return previous_; }

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    // The images themselves, handed to textureManager on creation; they stay put while the
    // pointers below swap.
    moTexture* velocityA_ = nullptr;
    moTexture* velocityB_ = nullptr;
    // Aliases of the pair: A and B after EV_INITIALIZE, B and A after one frame end.
    moTexture* current_ = nullptr;
    moTexture* previous_ = nullptr;
};

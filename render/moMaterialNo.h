/*
 * Describes a material with shaders but no texture: four getters name its fragments, the
 * constructor asks for the light, and beforeRender() empties texture stage 0.
 */
#pragma once

#include "render/moAMaterial.h"

// A plain colour, lit by the scene light.
class moMaterialNo : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialNo, moAMaterial)

public:
    // The flag belongs to the base class, so it has to be set in the body and not in the
    // initialiser list.
    moMaterialNo() { usesLight_ = true; }

    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstVS", "moVSStdTransformation");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "secondVS", "moVSStdTransformation");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "psStdFirst", "moPSStdMaterial");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psColor", "moPSStdMaterial");
    }

protected:
    // No texture on stage 0.
    void beforeRender() override;

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
};

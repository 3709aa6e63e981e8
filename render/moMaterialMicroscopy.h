#pragma once

#include "render/moMaterialTexture.h"

// A texture seen as under a microscope: bright rims where the surface turns
// away from the eye.
class moMaterialMicroscopy : public moMaterialTexture {
    MO_REGISTERED_CLASS(moMaterialMicroscopy, moMaterialTexture)

public:
    moMaterialMicroscopy() = default;

    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "microscopyVS", "moVSMicroscopy");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psMicroscopyColor", "moPSMicroscopy");
    }
    void render() override;

protected:
    const char* noNodeListMessage() const override {
        return "moMaterialMicroscopy NodeList is NULL!!!";
    }
};

/*
 * Extends the textured material with a second map: the base supplies the texture and the remaining
 * fragments, this class the second vertex and pixel fragments, the normal map and the draw.
 */
#pragma once

#include "render/moMaterialTexture.h"

// The microscopy look with a normal map (the texture is the diffuse map).
class moMaterialNormalMicroscopy : public moMaterialTexture {
    MO_REGISTERED_CLASS(moMaterialNormalMicroscopy, moMaterialTexture)

public:
    moMaterialNormalMicroscopy() = default;

    // Normals in such a map are usually stored relative to the surface, so vertices need tangent
    // directions to turn them.
    bool needsTangentSpace() const override { return true; }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "normalMicroscopyVS", "moVSNormalMicroscopy");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psNormalMicroscopyColor", "moPSNormalMicroscopy");
    }
    void setNormalMap(const std::string& fileName);
    moTexture* getNormalMap() const { return normalMap_; }
    void render() override;

protected:
    const char* noNodeListMessage() const override {
        return "moMaterialNormalMicroscopy NodeList is NULL!!!";
    }

private:
    // Null until setNormalMap(); render() then leaves the sampler alone.
    moTexture* normalMap_ = nullptr;
};

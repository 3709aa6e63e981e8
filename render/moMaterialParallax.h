#pragma once

#include "render/moAMaterial.h"

#include <string>

class moTexture;
class moDeviceSurface;

// Parallax-occlusion mapping: a height map (from a file or drawn by the
// height animation) offsets the diffuse and normal maps along the view ray.
// With a second target it also writes the normal-depth image there.
class moMaterialParallax : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialParallax, moAMaterial)

public:
    moMaterialParallax() = default;

    bool needsTangentSpace() const override { return true; }
    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstVS", "moVSStdTransformation");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "parallaxVS", "moVSParallax");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "psStdFirst", "moPSStdMaterial");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psParallaxColor", "moPSParallax");
    }

    void setDiffuseMap(const std::string& fileName);
    void setNormalMap(const std::string& fileName);
    void setHeightMap(const std::string& fileName);
    // A 512 x 512 render target with mipmaps becomes the height map.
    void createHeightTarget();
    void setHeightFromFile(bool fromFile) { heightFromFile_ = fromFile; }
    void setSecondTarget(moDeviceSurface* surface) { secondTarget_ = surface; }
    moTexture* getHeightMap() const { return heightMap_; }
    void render() override;

protected:
    const char* noNodeListMessage() const override {
        return "moMaterialParallax NodeList is NULL!!!";
    }

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    moTexture* normalMap_ = nullptr;
    moTexture* heightMap_ = nullptr;
    moTexture* diffuseMap_ = nullptr;
    bool heightFromFile_ = true;
    moDeviceSurface* secondTarget_ = nullptr;
};

#pragma once

#include "math/moVec4.h"
#include "render/moAMaterial.h"

#include <string>

class moTexture;

// A texture lit by the scene light, with specular highlights and an ambient
// share; unlit it shows the texture as it is.
class moMaterialTexture : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialTexture, moAMaterial)

public:
    moMaterialTexture() { usesLight_ = true; }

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
        return fragment(secondPixel_, "psTextureColor", "moPSStdMaterial");
    }

    // Loads the file into a new texture in textureManager.
    void setTexture(const std::string& fileName);
    void setTexture(moTexture* texture) { texture_ = texture; }
    moTexture* getTexture() const { return texture_; }
    void setAmbientFactor(const moVec4& factor) { ambientFactor_ = factor; }
    const moVec4& getAmbientFactor() const { return ambientFactor_; }

    void render() override;

protected:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    moTexture* texture_ = nullptr;
    moVec4 ambientFactor_{0.4f, 0.4f, 0.4f, 1.0f};
};

// Sets linear filtering (with mipmaps) and wrapping on the stage of `sampler`
// in the pixel table, and binds the texture (or none).
void moBindLinearWrap(class moConstantTable* pixelConstants, const char* sampler,
                      moTexture* texture);

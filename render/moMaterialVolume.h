#pragma once

#include "render/moAMaterial.h"

class moTexture;
class moDeviceSurface;
class moDeviceVolumeTexture;
class moDeviceShader;
class moConstantTable;

// Renders a volume data set by ray casting: a first pass writes the back
// faces of the proxy box, the second marches from the front faces to them
// through the density, coloured by a transfer function and shaded by the
// gradient, blended over the scene.
class moMaterialVolume : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialVolume, moAMaterial)

public:
    static constexpr int backFaceSize = 1024;

    moMaterialVolume();
    ~moMaterialVolume() override;
    moMaterialVolume(const moMaterialVolume&) = delete;
    moMaterialVolume& operator=(const moMaterialVolume&) = delete;

    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstVS", "moVSStdTransformation");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "vsVolume", "moVSVolume");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "psStdFirst", "moPSStdMaterial");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psVolume", "moPSVolume");
    }

    void execute() override;
    void render() override;

    void setSecondTarget(moDeviceSurface* surface) { secondTarget_ = surface; }
    void setSlimeFactor(float factor) { slimeFactor_ = factor; }
    void setSlimeX(float x) { slimeX_ = x; }
    float getSlimeFactor() const { return slimeFactor_; }
    float getSlimeX() const { return slimeX_; }
    // Keeps a reference of its own to the density texture.
    void setDensityTexture(moDeviceVolumeTexture* texture);
    moDeviceVolumeTexture* getDensityTexture() const { return density_; }
    moTexture* getTransferTexture() const { return transfer_; }
    moTexture* getBackFaceTexture() const { return backFaces_; }

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    moDeviceVolumeTexture* density_ = nullptr;
    moTexture* backFaces_ = nullptr;
    moTexture* transfer_ = nullptr;
    float slimeFactor_ = 0.0f;
    float slimeX_ = 0.0f;
    moDeviceSurface* secondTarget_ = nullptr;
    moDeviceShader* backVertexShader_ = nullptr;
    moConstantTable* backVertexConstants_ = nullptr;
    moDeviceShader* backPixelShader_ = nullptr;
    moConstantTable* backPixelConstants_ = nullptr;
    bool backShadersBuilt_ = false;
};

#pragma once

#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moVoxel.h"

#include <string>
#include <vector>

class moDeviceVolume;
class moDeviceVolumeTexture;
class moMaterialVolume;

// Every volume material made by a volume node, in the order they were made.
extern std::vector<moMaterialVolume*> volumeMaterials;

// A renderable node that shows a scanned density volume by ray marching. It
// reads a raw file of three little-endian 16-bit sizes followed by 16-bit
// samples (x fastest, 4095 = full density), packs density and gradient into
// a volume texture of its volume material and draws a proxy box whose
// corners carry 3D texture coordinates. The material's shaders march.
class moVolume : public moRenderableMesh {
    MO_REGISTERED_CLASS(moVolume, moRenderableMesh)

public:
    static constexpr const char* defaultFile = "media/volume/head.dat";
    static constexpr const char* transferFunctionFile = "media/textures/headtransferfunction.png";

    explicit moVolume(const std::string& fileName = defaultFile);
    ~moVolume() override;
    moVolume(const moVolume&) = delete;
    moVolume& operator=(const moVolume&) = delete;

    // Takes the material registered under the file name, or makes one and
    // fills it from the file.
    void loadVolume(const std::string& fileName);
    // Rebuilds the proxy box with the given full size, centred on the node.
    void setSize(const moVec3& size);
    void computeGradients();
    // Packs density and gradient into a new volume texture: bytes B, G, R, A
    // = gradient z, gradient x, density, gradient y.
    void createVolumeTexture(moDeviceVolumeTexture** texture);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getDepth() const { return depth_; }
    // Filled while a file loads; empty once its texture exists.
    const std::vector<moVoxel>& getVoxels() const { return voxels_; }
    moMesh* getProxyMesh() { return &proxy_; }

    // The byte a gradient component in -1 ... 1 is stored as.
    static std::uint8_t gradientByte(float component);

private:
    // Reads the samples; false (and the reason) when the file cannot give them.
    bool readSamples(const std::string& fileName, std::vector<std::uint16_t>& samples,
                     std::string& reason);

    int width_ = 0;
    int height_ = 0;
    int depth_ = 0;
    moDeviceVolume* level_ = nullptr;
    std::vector<moVoxel> voxels_;
    moMesh proxy_;
};

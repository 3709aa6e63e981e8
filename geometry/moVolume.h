#pragma once

#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"

#include <cstdint>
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
// corners carry 3D texture coordinates. The material's shaders march. Only
// the texture keeps the data: densities and gradients go straight into its
// texels.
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

    // Starts reading and packing a volume file on a thread of its own: the
    // next load of the same file takes the texels, waiting for them.
    static void readAhead(const std::string& fileName);
    // Waits for what was read ahead and not loaded, and drops it.
    static void dropReadAhead();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getDepth() const { return depth_; }
    moMesh* getProxyMesh() { return &proxy_; }

    // The byte a gradient component in -1 ... 1 is stored as.
    static std::uint8_t gradientByte(float component);

    // A volume file read and packed: the sizes and the texels (4 bytes each,
    // x fastest), or why it could not be read.
    struct Packed {
        int width = 0;
        int height = 0;
        int depth = 0;
        std::vector<std::uint8_t> texels;
        bool unreadable = false; // the file could not be read at all
        std::string reason;      // empty when it was read
    };
    // Reads the samples, turns them into densities (sample / 4095, at most
    // 1) and normalised gradients of the densities on the linear index, and
    // packs them as the volume texture holds them: bytes B, G, R, A =
    // gradient z, gradient x, density, gradient y. Touches nothing shared and
    // makes no engine objects: it may run on a thread of its own.
    static Packed pack(const std::string& fileName);

private:
    // Makes the volume texture and fills it with the packed texels.
    moDeviceVolumeTexture* createVolumeTexture(const Packed& packed);

    int width_ = 0;
    int height_ = 0;
    int depth_ = 0;
    moDeviceVolume* level_ = nullptr;
    moMesh proxy_;
};

#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moDeviceTypes.h"

#include <cstdint>

class moDeviceVertexBuffer;
class moDeviceIndexBuffer;

// An indexed triangle mesh with one vertex format and 16-bit indices, the
// counterpart of a D3DX mesh. Every face belongs to subset 0.
class moDeviceMesh final : public moDeviceResource {
public:
    std::uint32_t GetNumFaces() const { return faces_; }
    std::uint32_t GetNumVertices() const { return vertices_; }
    std::uint32_t GetFVF() const { return fvf_; }

    moResult LockVertexBuffer(std::uint32_t flags, void** data);
    moResult UnlockVertexBuffer();
    moResult LockIndexBuffer(std::uint32_t flags, void** data);
    moResult UnlockIndexBuffer();
    // Draws the faces of the subset with the device's current shaders and state.
    moResult DrawSubset(std::uint32_t subset);

private:
    friend class moDevice;
    moDeviceMesh(moDevice* device, std::uint32_t faces, std::uint32_t vertices, std::uint32_t fvf,
                 moDeviceVertexBuffer* vertexBuffer, moDeviceIndexBuffer* indexBuffer);
    ~moDeviceMesh() override;

    std::uint32_t faces_;
    std::uint32_t vertices_;
    std::uint32_t fvf_;
    moDeviceVertexBuffer* vertexBuffer_;
    moDeviceIndexBuffer* indexBuffer_;
};

/*
 * Joins a vertex buffer and an index buffer into one mesh, passing locks on to the buffers and
 * draws to the device.
 */
#include "render/device/moDeviceMesh.h"

#include "render/device/moDevice.h"
#include "render/device/moDeviceBuffer.h"

// Takes over one reference to each buffer without calling AddRef; the destructor gives both back,
// so neither pointer may be null.
moDeviceMesh::moDeviceMesh(moDevice* device, std::uint32_t faces, std::uint32_t vertices,
                           std::uint32_t fvf, moDeviceVertexBuffer* vertexBuffer,
                           moDeviceIndexBuffer* indexBuffer)
    : moDeviceResource(device), faces_(faces), vertices_(vertices), fvf_(fvf),
      vertexBuffer_(vertexBuffer), indexBuffer_(indexBuffer) {}

moDeviceMesh::~moDeviceMesh() {
    vertexBuffer_->Release();
    indexBuffer_->Release();
}

moResult moDeviceMesh::LockVertexBuffer(std::uint32_t flags, void** data) {
    // Offset 0 with size 0 locks the whole buffer.
    return vertexBuffer_->Lock(0, 0, data, flags);
}
moResult moDeviceMesh::UnlockVertexBuffer() {
    return vertexBuffer_->Unlock();
}
moResult moDeviceMesh::LockIndexBuffer(std::uint32_t flags, void** data) {
    return indexBuffer_->Lock(0, 0, data, flags);
}
moResult moDeviceMesh::UnlockIndexBuffer() {
    return indexBuffer_->Unlock();
}

moResult moDeviceMesh::DrawSubset(std::uint32_t subset) {
    if (subset != 0)
        return D3D_OK; // every face is in subset 0
    // Each face is a triangle of three indices, so 12 faces draw 36.
    return getDevice()->drawIndexed(fvf_, vertexBuffer_, indexBuffer_, faces_ * 3);
}

/*
 * Turns a list of vertices and 16-bit indices into device geometry and draws it. createMesh drops
 * the old geometry first, then fills the vertex buffer, widening the bounds on the way, and
 * finally the index buffer. The device mesh pointer decides whether there is anything to draw, so
 * a failed or empty creation makes draw do nothing.
 */
#include "geometry/moMesh.h"

#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "geometry/moVertex.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

moMesh::~moMesh() {
    moSafeRelease(mesh_);
}

void moMesh::draw() {
    if (mesh_ == nullptr)
        return;
    for (int i = 0; i < subsetCount_; ++i)
        mesh_->DrawSubset(static_cast<std::uint32_t>(i));
}

void moMesh::createMesh(const std::vector<moVertex*>& vertices,
                        const std::vector<std::uint16_t>& indices) {
    moSafeRelease(mesh_);
    const auto faces = static_cast<std::uint32_t>(indices.size() / 3);
    if (vertices.empty())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "numfaces %i, numvertices %i", static_cast<int>(faces),
                  static_cast<int>(vertices.size()));
    debugLog(text);

    // The first vertex decides the format, and with it the stride, for the whole buffer. The
    // creation options leave out 32-bit indices, which is what allows the plain copy of 16-bit
    // values below.
    moDevice* device = moActiveDevice();
    const std::uint32_t fvf = vertices.front()->getFVF();
    if (device == nullptr ||
        FAILED(device->CreateMeshFVF(faces, static_cast<std::uint32_t>(vertices.size()),
                                     D3DXMESH_MANAGED, fvf, &mesh_))) {
        mesh_ = nullptr;
        debugLog("moMesh: Error creating mesh!");
        return;
    }

    void* data = nullptr;
    mesh_->LockVertexBuffer(0, &data);
    auto* out = static_cast<std::uint8_t*>(data);
    const std::uint32_t stride = moFvfStride(fvf);
    for (const moVertex* vertex : vertices) {
        // Each vertex takes exactly one stride, even when its own format or
        // set sizes would write more or less.
        float written[32];
        // writeTo returns the position after its last float, so the difference is the count
        // written. That is at most 21: three for the position, three for the normal and five sets
        // of up to three coordinates, which fits the 32 available.
        const auto bytes =
            static_cast<std::size_t>(vertex->writeTo(written) - written) * sizeof(float);
        // Clearing first leaves zeros where a vertex writes less than the stride. With a stride of
        // 20, a vertex that writes 24 bytes loses its last float instead of running into the next
        // vertex.
        std::memset(out, 0, stride);
        std::memcpy(out, written, std::min<std::size_t>(bytes, stride));
        out += stride;
        const moVec3& p = vertex->position;
        if (p.x < boundsMin.x)
            boundsMin.x = p.x;
        if (p.y < boundsMin.y)
            boundsMin.y = p.y;
        if (p.z < boundsMin.z)
            boundsMin.z = p.z;
        if (p.x > boundsMax.x)
            boundsMax.x = p.x;
        if (p.y > boundsMax.y)
            boundsMax.y = p.y;
        if (p.z > boundsMax.z)
            boundsMax.z = p.z;
    }
    mesh_->UnlockVertexBuffer();

    // The index buffer holds three indices per face; indices past the last
    // whole face have no room in it.
    mesh_->LockIndexBuffer(0, &data);
    // Eight indices make two whole faces, so six are copied and the last two dropped.
    const std::size_t copied = std::min<std::size_t>(indices.size(), std::size_t{faces} * 3);
    std::memcpy(data, indices.data(), copied * sizeof(std::uint16_t));
    mesh_->UnlockIndexBuffer();
    subsetCount_ = 1;
}

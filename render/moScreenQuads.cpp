#include "render/moScreenQuads.h"

#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "render/device/moDeviceTypes.h"

#include <memory>

namespace {

moMesh* quad(const char* key, float top, float bottom, float vTop, float vBottom) {
    if (moMesh* existing = meshManager.getManagedObject(key))
        return existing;
    const float a = 1.0f / (2.0f * static_cast<float>(screenWidth));
    const float b = 1.0f / (2.0f * static_cast<float>(screenHeight));
    // Pixel i's centre lies at i / size of the way across the quad (pixel
    // centres on whole coordinates, as in Direct3D 9), so texel i's centre
    // (i + 1/2) / size is reached with the coordinates shifted by half a
    // texel at both ends: a ... 1 + a. (a ... 1 - a would shrink the image
    // by a texel across the screen.)
    const float corners[4][4] = {{-1, bottom, a, vBottom + b},
                                 {1, bottom, 1 + a, vBottom + b},
                                 {1, top, 1 + a, vTop + b},
                                 {-1, top, a, vTop + b}};
    std::vector<std::unique_ptr<moVertex>> store;
    std::vector<moVertex*> vertices;
    for (const auto& c : corners) {
        store.push_back(std::make_unique<moVertex>());
        store.back()->setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        store.back()->position.set(c[0], c[1], 0);
        store.back()->textureCoordinates[0][0] = c[2];
        store.back()->textureCoordinates[0][1] = c[3];
        vertices.push_back(store.back().get());
    }
    auto* mesh = new moMesh();
    mesh->createMesh(vertices, {0, 3, 1, 1, 3, 2});
    return meshManager.__newManagedObject(key, mesh);
}

} // namespace

moMesh* moScreenQuads::full() {
    return quad("screenQuad", 1.0f, -1.0f, 0.0f, 1.0f);
}

moMesh* moScreenQuads::letterbox() {
    return quad("letterboxQuad", 0.75f, -0.75f, 0.125f, 0.875f);
}

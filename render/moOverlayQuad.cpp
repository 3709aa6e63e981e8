/*
 * Builds a flat quad at z = 0 from four corners scaled by halfSize and hands it to meshManager; a
 * halfSize of 0.5 covers the middle half of the screen in each direction.
 */
#include "render/moOverlayQuad.h"

#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "render/device/moDeviceTypes.h"

#include <vector>

moMesh* moCreateOverlayQuad(const float (&textureCoordinates)[4][2], float halfSize) {
    static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    moVertex store[4];
    std::vector<moVertex*> vertices;
    for (int i = 0; i < 4; ++i) {
        store[i].setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        store[i].position.set(halfSize * corners[i][0], halfSize * corners[i][1], 0.0f);
        store[i].textureCoordinates[0][0] = textureCoordinates[i][0];
        store[i].textureCoordinates[0][1] = textureCoordinates[i][1];
        vertices.push_back(&store[i]);
    }
    moMesh* quad = meshManager.manageObject(new moMesh());
    // Both triangles run clockwise with y up and share the edge between corners 1 and 3.
    quad->createMesh(vertices, {0, 3, 1, 1, 3, 2});
    return quad;
}

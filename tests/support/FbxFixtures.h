#pragma once

#include "fbx/FbxScene.h"

// A cube of 8 control points and six quads, with per-face normals and
// texture coordinates (so 24 distinct corners), half-size h.
inline FbxMeshData fbxCube(double h) {
    FbxMeshData mesh;
    for (int i = 0; i < 8; ++i)
        mesh.controlPoints.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    mesh.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const std::array<double, 3> normals[6] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                              {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    for (const auto& n : normals) {
        for (int corner = 0; corner < 4; ++corner) {
            mesh.normals.push_back(n);
            mesh.uvs.push_back({corner == 1 || corner == 2 ? 1.0 : 0.0, corner >= 2 ? 1.0 : 0.0});
        }
    }
    return mesh;
}

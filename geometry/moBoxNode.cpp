/*
 * Builds a box mesh from a constant table of corner signs, normals and texture coordinates, scaled
 * by half the requested size. The constructor hooks the node's own mesh into the base class, which
 * then draws it and reports its bounds. Each later setSize rebuilds that same mesh in place, so
 * the base's pointer stays valid.
 */
#include "geometry/moBoxNode.h"

#include "geometry/moVertex.h"
#include "render/device/moDeviceTypes.h"

#include <memory>
#include <vector>

moBoxNode::moBoxNode() {
    mesh_ = &box_;
    setSize(1.0f, 1.0f, 1.0f);
}

// The 24 vertices are needed because each of the 8 corners belongs to three faces with different
// normals. A size of 4 along x puts corners at -2 and 2.
void moBoxNode::setSize(const moVec3& size) {
    const moVec3 h = size * 0.5f;
    struct Row {
        float sx, sy, sz, nx, ny, nz, u, v;
    };
    // Corner signs, normal and texture coordinates of the 24 vertices.
    static constexpr Row rows[24] = {
        {-1, 1, -1, 0, 0, -1, 0, 0},  {1, 1, -1, 0, 0, -1, 1, 0},   {1, -1, -1, 0, 0, -1, 1, 1},
        {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, 1, 0, 0, 1, 0, 0},    {1, 1, 1, 0, 0, 1, 1, 0},
        {1, -1, 1, 0, 0, 1, 1, 1},    {-1, -1, 1, 0, 0, 1, 0, 1},   {-1, 1, -1, 0, 1, 0, 0, 0},
        {1, 1, -1, 0, 1, 0, 1, 0},    {1, -1, -1, 0, -1, 0, 1, 1},  {-1, -1, -1, 0, -1, 0, 0, 1},
        {-1, 1, 1, 0, 1, 0, 0, 1},    {1, 1, 1, 0, 1, 0, 1, 1},     {1, -1, 1, 0, -1, 0, 1, 0},
        {-1, -1, 1, 0, -1, 0, 0, 0},  {-1, 1, -1, -1, 0, 0, 0, 0},  {1, 1, -1, 1, 0, 0, 1, 0},
        {1, -1, -1, 1, 0, 0, 1, 1},   {-1, -1, -1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 1, 0},
        {1, 1, 1, 1, 0, 0, 0, 0},     {1, -1, 1, 1, 0, 0, 0, 1},    {-1, -1, 1, -1, 0, 0, 1, 1}};
    // The winding makes the cross product of a triangle's first two edges point outwards: for 1,
    // 3, 0 it runs along -z, the normal of those vertices. Swapping two indices would turn the
    // triangle inside out.
    static const std::vector<std::uint16_t> indices = {
        1,  3, 0, 2,  3,  1, 6,  5,  4,  7,  6,  4,  14, 11, 10, 15, 11, 14,
        12, 9, 8, 12, 13, 9, 23, 20, 16, 19, 23, 16, 21, 18, 17, 21, 22, 18};
    // Owns the vertices until createMesh has copied them; their addresses stay put while the
    // vector grows.
    std::vector<std::unique_ptr<moVertex>> store;
    std::vector<moVertex*> vertices;
    for (const Row& r : rows) {
        store.push_back(std::make_unique<moVertex>());
        moVertex& v = *store.back();
        v.setFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        v.position.set(r.sx * h.x, r.sy * h.y, r.sz * h.z);
        v.normal.set(r.nx, r.ny, r.nz);
        v.textureCoordinates[0][0] = r.u;
        v.textureCoordinates[0][1] = r.v;
        vertices.push_back(&v);
    }
    box_.createMesh(vertices, indices);
}

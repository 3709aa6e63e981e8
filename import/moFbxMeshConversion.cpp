/*
 * Turns the first mesh part of a scene-file node into an engine mesh with 16-bit indices and hands
 * it, with its material, to a renderable. moConvertFbxMesh walks the triangle corners, reuses a
 * vertex where position, normal and texture coordinate agree, and adds tangent frames if the
 * material asks for them. The material must therefore be chosen before the vertices are built.
 * Nothing is given to the target when the node has no mesh or needs too many vertices.
 */
#include "import/moFbxMeshConversion.h"

#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moVertex.h"
#include "import/moFbxFile.h"
#include "import/moFbxMaterials.h"
#include "render/device/moDeviceTypes.h"
#include "render/moAMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t plainFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; // 274
constexpr std::uint32_t tangentFormat = 0x540412;
// A 16-bit index counts from 0 to 65535, which makes 65536 vertices.
constexpr std::size_t maxVertices = 65536;

// A zero vector comes back unchanged, which avoids a division by zero.
moVec3 normalised(const moVec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? moVec3(v.x / length, v.y / length, v.z / length) : v;
}
float dot(const moVec3& a, const moVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
moVec3 cross(const moVec3& a, const moVec3& b) {
    return moVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

void setSet(moVertex* v, int set, const moVec3& value) {
    v->textureCoordinateCounts[set] = 3;
    v->textureCoordinates[set][0] = value.x;
    v->textureCoordinates[set][1] = value.y;
    v->textureCoordinates[set][2] = value.z;
}

} // namespace

// Solves the two triangle edges for the directions in which u and v grow. With texture coordinates
// (0,0), (1,0) and (0,1), det is 1, the tangent is e1 and the bitangent e2. `target` may be one of
// the three corners, since only sets 1 to 3 are written and these are not read here.
void moComputeTangentFrame(const moVertex* a, const moVertex* b, const moVertex* c,
                           moVertex* target) {
    const moVec3 e1 = b->position - a->position;
    const moVec3 e2 = c->position - a->position;
    const float du1 = b->textureCoordinates[0][0] - a->textureCoordinates[0][0];
    const float dv1 = b->textureCoordinates[0][1] - a->textureCoordinates[0][1];
    const float du2 = c->textureCoordinates[0][0] - a->textureCoordinates[0][0];
    const float dv2 = c->textureCoordinates[0][1] - a->textureCoordinates[0][1];
    const float det = dv2 * du1 - du2 * dv1;
    // The texture coordinates span no area, as when all three are equal, so no direction can be
    // derived; fixed axes avoid dividing by zero.
    if (det == 0.0f) {
        setSet(target, 1, moVec3(1, 0, 0));
        setSet(target, 2, moVec3(0, 1, 0));
        setSet(target, 3, moVec3(0, 0, 1));
        return;
    }
    const float r = 1.0f / det;
    const moVec3 t = (e1 * dv2 - e2 * dv1) * r;
    const moVec3 bitangent = (e2 * du1 - e1 * du2) * r;
    const moVec3 n = target->normal;
    // Takes out the part of t along the normal, so that the two are perpendicular. This holds for
    // a normal of unit length, which moConvertFbxMesh supplies unless the file's normal is zero.
    const moVec3 tangent = normalised(t - n * dot(n, t));
    const moVec3 unitNormal = normalised(n);
    moVec3 side = cross(unitNormal, tangent);
    // The cross product knows nothing of mirrored texture coordinates. If the third corner above
    // had (0,-1), the bitangent would be -e2, and the side vector is turned to match.
    if (dot(side, bitangent) < 0.0f)
        side = side * -1.0f;
    setSet(target, 1, tangent);
    setSet(target, 2, normalised(side));
    setSet(target, 3, unitNormal);
}

void moConvertFbxMesh(const moFbxNode& node, moRenderableMesh* target) {
    if (node.meshes.empty())
        return;
    // The reader splits a mesh with several materials into parts; the node
    // draws the first.
    if (node.meshes.size() > 1)
        std::fprintf(stderr,
                     "morrowlight: mesh \"%s\" has %zu parts (one per material); only the first "
                     "is drawn\n",
                     node.name.c_str(), node.meshes.size());
    const moFbxMesh& data = node.meshes.front();
    moAMaterial* material = createMaterial(data);
    const bool tangents = material != nullptr && material->needsTangentSpace();

    // The vertices made from each control point, as a chain: the first
    // vertex of a point, then the next one of the same point.
    const std::size_t corners = data.cornerPoints.size() / 3 * 3;
    // Indexed by control point, while nextOfPoint is indexed by vertex; -1 ends a chain in both.
    // Only vertices of the same point need comparing, not the whole mesh.
    std::vector<int> firstOfPoint(data.controlPoints.size(), -1);
    std::vector<int> nextOfPoint;
    std::vector<moVertex> store;
    // A corner makes at most one vertex, and the loop returns before going past maxVertices, so
    // this capacity is enough.
    store.reserve(std::min(corners, maxVertices)); // never reallocated: pointers stay valid
    nextOfPoint.reserve(store.capacity());
    std::vector<moVertex*> vertices;
    vertices.reserve(store.capacity());
    std::vector<std::uint16_t> indices;
    indices.reserve(corners);
    for (std::size_t corner = 0; corner < corners; ++corner) {
        const int cp = data.cornerPoints[corner];
        float u = 0.0f, v = 0.0f;
        if (corner < data.cornerUVs.size()) {
            u = static_cast<float>(data.cornerUVs[corner][0]);
            // The sign flip turns the image's vertical direction round: 0.25 becomes -0.25, which
            // under repeating addressing reads the same row as 0.75.
            v = -static_cast<float>(data.cornerUVs[corner][1]);
        }
        const auto& n = data.cornerNormals[corner];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal stays zero instead of becoming NaN, which would equal nothing and so stop
        // vertices from being shared.
        const double scale = length > 0.0 ? 1.0 / length : 0.0;
        const moVec3 normal(static_cast<float>(n[0] * scale), static_cast<float>(n[1] * scale),
                            static_cast<float>(n[2] * scale));
        int found = -1;
        for (int index = firstOfPoint[static_cast<std::size_t>(cp)]; index >= 0 && found < 0;
             index = nextOfPoint[static_cast<std::size_t>(index)]) {
            const moVertex& candidate = store[static_cast<std::size_t>(index)];
            // The values are compared exactly. A cube with flat faces has three normals at each of
            // its 8 points, so it ends up with 24 vertices.
            if (candidate.textureCoordinates[0][0] == u &&
                candidate.textureCoordinates[0][1] == v && candidate.normal.x == normal.x &&
                candidate.normal.y == normal.y && candidate.normal.z == normal.z)
                found = index; // equal vertices are never made twice: at most one match
        }
        if (found < 0) {
            if (store.size() == maxVertices) {
                std::fprintf(stderr,
                             "morrowlight: mesh \"%s\" needs more than %zu vertices, which "
                             "16-bit indices cannot reach; it is not drawn\n",
                             node.name.c_str(), maxVertices);
                return;
            }
            moVertex& vertex = store.emplace_back();
            vertex.setFVF(plainFormat);
            const auto& p = data.controlPoints[static_cast<std::size_t>(cp)];
            vertex.position.set(static_cast<float>(p[0]), static_cast<float>(p[1]),
                                static_cast<float>(p[2]));
            vertex.normal = normal;
            vertex.textureCoordinates[0][0] = u;
            vertex.textureCoordinates[0][1] = v;
            // store, vertices and nextOfPoint each grow by one per new vertex, so this index is
            // valid in all three.
            found = static_cast<int>(vertices.size());
            vertices.push_back(&vertex);
            // Appended at the chain's end keeps the order of creation.
            nextOfPoint.push_back(-1);
            int* link = &firstOfPoint[static_cast<std::size_t>(cp)];
            // Follows the chain to the link that holds -1. If the point has vertices 4 and 9, that
            // is nextOfPoint[9], which then receives the new index.
            while (*link >= 0)
                link = &nextOfPoint[static_cast<std::size_t>(*link)];
            *link = found;
        }
        indices.push_back(static_cast<std::uint16_t>(found));
        // A multiple of three means the triangle is complete. A vertex shared by several triangles
        // keeps the frame of the last one, as each call overwrites the sets.
        if (tangents && indices.size() % 3 == 0) {
            moVertex* a = vertices[indices[indices.size() - 3]];
            moVertex* b = vertices[indices[indices.size() - 2]];
            moVertex* c = vertices[indices[indices.size() - 1]];
            for (moVertex* each : {a, b, c}) {
                moComputeTangentFrame(a, b, c, each);
                each->setFVF(tangentFormat);
            }
        }
    }
    // The name finds the first mesh of that name; a later node of the same
    // name (or none) gets a mesh of its own instead of rebuilding that one.
    moMesh* mesh = meshManager.contains(node.name)
                       ? meshManager.manageObject(new moMesh())
                       : meshManager.__newManagedObject(node.name, new moMesh());
    // The pointers lead into `store`, which ends with this function, so they are good only during
    // this call.
    mesh->createMesh(vertices, indices);
    target->setMesh(mesh);
    target->setMaterial(material);
}

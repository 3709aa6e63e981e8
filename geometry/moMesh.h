#pragma once

#include "core/moBase.h"
#include "math/moVec3.h"

#include <cstdint>
#include <vector>

class moVertex;
class moDeviceMesh;

// Indexed triangle geometry of one vertex format with 16-bit indices, drawn
// as one subset, with the axis-aligned box of every position ever added. The
// box starts at the origin and is never reset, so it always holds the origin.
class moMesh : public moBase {
    MO_REGISTERED_CLASS(moMesh, moBase)

public:
    moMesh() = default;
    ~moMesh() override;
    moMesh(const moMesh&) = delete;
    moMesh& operator=(const moMesh&) = delete;

    // Draws subset 0 with the device's current shaders, constants and textures;
    // nothing without geometry.
    virtual void draw();
    // Copies the vertices (all of the first one's format) and the indices,
    // three per triangle, into new device geometry. An empty vertex list or a
    // failed creation leaves the mesh without geometry.
    virtual void createMesh(const std::vector<moVertex*>& vertices,
                            const std::vector<std::uint16_t>& indices);

    const moVec3& getBoundsMax() const { return boundsMax; }
    moDeviceMesh* getDeviceMesh() const { return mesh_; }
    int getSubsetCount() const { return subsetCount_; }

    moVec3 boundsMin{0.0f, 0.0f, 0.0f};
    moVec3 boundsMax{0.0f, 0.0f, 0.0f};

private:
    moDeviceMesh* mesh_ = nullptr;
    int subsetCount_ = 0;
};

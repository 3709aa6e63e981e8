#pragma once

#include "core/moBase.h"
#include "math/moVec3.h"

#include <cstdint>

// One vertex as producers build it: position, normal and up to five texture
// coordinate sets, written out in the layout of its flexible vertex format.
// Only position, normal and texture sets are supported.
class moVertex : public moBase {
    MO_REGISTERED_CLASS(moVertex, moBase)

public:
    moVertex() = default;
    ~moVertex() override = default;
    moVertex(const moVertex&) = default;
    moVertex& operator=(const moVertex&) = default;

    void setFVF(std::uint32_t fvf) { fvf_ = fvf; }
    std::uint32_t getFVF() const { return fvf_; }

    // Writes the vertex at p (position, normal, texture sets, as the format
    // has them) and answers the position just past it.
    float* writeTo(float* p) const;

    moVec3 normal;
    moVec3 position;
    float textureCoordinates[5][3] = {};
    int textureCoordinateCounts[5] = {2, 2, 2, 2, 2}; // floats written per set (1..3)

private:
    std::uint32_t fvf_ = 0;
};

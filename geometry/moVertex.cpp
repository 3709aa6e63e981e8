#include "geometry/moVertex.h"

#include "render/device/moDeviceTypes.h"

#include <algorithm>

float* moVertex::writeTo(float* p) const {
    // The elements in the order of a vertex format's layout.
    static constexpr std::uint32_t elementOrder[] = {
        D3DFVF_XYZ,   D3DFVF_XYZRHW, D3DFVF_XYZB1,   D3DFVF_XYZB2,  D3DFVF_XYZB3, D3DFVF_XYZB4,
        D3DFVF_XYZB5, D3DFVF_XYZW,   D3DFVF_DIFFUSE, D3DFVF_NORMAL, D3DFVF_PSIZE, D3DFVF_SPECULAR,
        D3DFVF_TEX0,  D3DFVF_TEX1,   D3DFVF_TEX2,    D3DFVF_TEX3,   D3DFVF_TEX4,  D3DFVF_TEX5,
        D3DFVF_TEX6,  D3DFVF_TEX7,   D3DFVF_TEX8};
    const std::uint32_t textureSets = (fvf_ & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (const std::uint32_t element : elementOrder) {
        if (element == D3DFVF_XYZ && (fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZ) {
            *p++ = position.x;
            *p++ = position.y;
            *p++ = position.z;
        } else if (element == D3DFVF_NORMAL && (fvf_ & D3DFVF_NORMAL) != 0) {
            *p++ = normal.x;
            *p++ = normal.y;
            *p++ = normal.z;
        } else if (element >= D3DFVF_TEX1 && element <= D3DFVF_TEX5 &&
                   element >> D3DFVF_TEXCOUNT_SHIFT == textureSets) {
            // The number of sets is a count, not a set of bits: exactly one
            // of TEX1 … TEX5 matches it.
            for (std::uint32_t set = 0; set < textureSets; ++set) {
                const int count = std::clamp(textureCoordinateCounts[set], 1, 3);
                for (int c = 0; c < count; ++c)
                    *p++ = textureCoordinates[set][c];
            }
        }
    }
    return p;
}

#pragma once

#include "core/moBase.h"
#include "math/dxmath.h"

// The engine's 4-vector. The default constructor gives (0, 0, 0, 0).
class moVec4 : public moBase {
    MO_REGISTERED_CLASS(moVec4, moBase)

public:
    moVec4() = default;
    moVec4(float nx, float ny, float nz, float nw) : x(nx), y(ny), z(nz), w(nw) {}
    explicit moVec4(const dx::Vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
    moVec4(const moVec4&) = default;
    moVec4& operator=(const moVec4&) = default;
    ~moVec4() override = default;

    // Unchanged when the squared length is exactly 0.
    void normalize();

    dx::Vec4 value() const { return {x, y, z, w}; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

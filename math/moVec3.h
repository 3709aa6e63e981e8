#pragma once

#include "core/moBase.h"
#include "math/dxmath.h"

// Scales (x, y, z) to length 1; unchanged when the squared length is
// exactly 0. What moVec3::normalize does, for plain floats: code off the
// main thread makes no engine objects (their class registry is not shared
// between threads).
void moNormalize(float& x, float& y, float& z);

// The engine's 3-vector (a row vector). The default constructor gives (0, 0, 0).
class moVec3 : public moBase {
    MO_REGISTERED_CLASS(moVec3, moBase)

public:
    moVec3() = default;
    moVec3(float nx, float ny, float nz) : x(nx), y(ny), z(nz) {}
    explicit moVec3(const dx::Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    moVec3(const moVec3&) = default;
    moVec3& operator=(const moVec3&) = default;
    ~moVec3() override = default;

    void set(float nx, float ny, float nz);
    void add(float dx, float dy, float dz);
    // Unchanged when the squared length is exactly 0.
    void normalize();
    float length() const;
    float dot(const moVec3& v) const;
    moVec3 cross(const moVec3& v) const;
    moVec3 divideComponents(const moVec3& v) const;

    moVec3 operator+(const moVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    moVec3 operator-(const moVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    moVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    moVec3 operator/(float s) const { return {x / s, y / s, z / s}; }

    dx::Vec3 value() const { return {x, y, z}; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

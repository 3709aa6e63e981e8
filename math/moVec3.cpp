/*
 * Does the component arithmetic of the 3-vector; its normalize shares moNormalize with callers
 * that hold plain floats.
 */
#include "math/moVec3.h"

#include <cmath>

void moVec3::set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
}

void moVec3::add(float ax, float ay, float az) {
    x += ax;
    y += ay;
    z += az;
}

void moNormalize(float& x, float& y, float& z) {
    const float squared = x * x + y * y + z * z;
    if (squared == 0.0f)
        return;
    // For (3, 0, 4) the squared length is 25 and the factor 0.2, giving (0.6, 0, 0.8).
    const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squared)));
    x *= reciprocal;
    y *= reciprocal;
    z *= reciprocal;
}

void moVec3::normalize() {
    moNormalize(x, y, z);
}

float moVec3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

float moVec3::dot(const moVec3& v) const {
    return x * v.x + y * v.y + z * v.z;
}

moVec3 moVec3::cross(const moVec3& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

// Finite results need every component of v to be nonzero.
moVec3 moVec3::divideComponents(const moVec3& v) const {
    return {x / v.x, y / v.y, z / v.z};
}

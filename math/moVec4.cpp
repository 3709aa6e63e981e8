/*
 * Scales a 4-vector to length 1, with w counted in the length like the other components.
 */
#include "math/moVec4.h"

#include <cmath>

void moVec4::normalize() {
    const float squared = x * x + y * y + z * z + w * w;
    if (squared == 0.0f)
        return;
    const float reciprocal = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squared)));
    x *= reciprocal;
    y *= reciprocal;
    z *= reciprocal;
    w *= reciprocal;
}

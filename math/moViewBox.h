#pragma once

#include "math/dxmath.h"

// An axis-aligned box in some object's own space, for view tests.
struct moViewBox {
    dx::Vec3 min;
    dx::Vec3 max;
};

// Whether any part of the box may show in a view: false only when all eight
// corners, taken by `toClip` (object to clip space, Direct3D conventions:
// -w <= x, y <= w, 0 <= z <= w), lie beyond one and the same side of the
// view volume. Conservative: a box beside a corner of the view may pass.
bool moMayBeInView(const moViewBox& box, const dx::Matrix& toClip);

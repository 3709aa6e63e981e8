#pragma once

#include "math/moVec3.h"

// One sample of a volume data set: its density (0 ... 1) and the normalised
// density gradient at it.
struct moVoxel {
    moVec3 gradient;
    float density = 0.0f;
};

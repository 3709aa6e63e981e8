#pragma once

// The tunnel as the demo's physics sees it, for the vein wall's mesh and for
// keeping the tunnel camera off the wall.
#include "Paths.h"

#include <vector>

// A static capsule: centre, radius, height of the straight part, rotation
// about z in degrees; its axis is the capsule's local y.
struct Capsule {
    V3 centre;
    double radius, height, degrees;
};
extern const Capsule tunnelCapsules[19];

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p);

// The free middle of the tunnel, every 10 units of x.
extern const std::vector<V3> tunnelLine;

#pragma once

// The tunnel as the demo's physics sees it, for the vein wall's mesh and for
// keeping the tunnel camera off the wall.
#include "Paths.h"
#include "demo/moTunnelCapsules.h"

#include <vector>

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p);

// The free middle of the tunnel, every 10 units of x.
extern const std::vector<V3> tunnelLine;

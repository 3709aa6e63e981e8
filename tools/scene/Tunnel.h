#pragma once

// The tunnel as the demo's physics sees it, for the vein wall's mesh and for
// keeping the tunnel camera off the wall.
#include "Paths.h"
#include "demo/moTunnelCapsules.h"

#include <vector>

// The closed tube round the capsules (the vein wall's outer skin): from its
// open mouth beside the octopus floor to its far end, and its radius.
inline constexpr V3 tunnelWallFrom{25, 18, -598}, tunnelWallTo{235, -37, -594};
inline constexpr double tunnelWallRadius = 48;

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p);

// The free middle of the tunnel, every 10 units of x.
extern const std::vector<V3> tunnelLine;

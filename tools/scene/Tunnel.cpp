#include "Tunnel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

// The tunnel's wall as the physics sees it: the nineteen capsules the demo
// puts into the physics scene (centre, radius, height of the straight part,
// rotation about z in degrees; the axis is the capsule's local y).
const Capsule tunnelCapsules[19] = {
    {{80.838, 14.107, -666.227}, 50, 50, -104.281},
    {{148.048, 61.576, -599.629}, 70, 150, -105.051},
    {{177.863, -12.372, -658.741}, 50, 60, -103.843},
    {{85.723, -84.742, -599.629}, 70, 110, -105.051},
    {{170.379, -86.898, -598.753}, 50, 60, -98.724},
    {{92.059, 11.251, -537.055}, 50, 65, -104.259},
    {{187.672, -23.716, -528.753}, 50, 60, -103.766},
    {{199.624, 36.466, -546.668}, 70, 60, -98.417},
    {{133.653, -0.474, -569.152}, 20, 20, -104.762},
    {{90.705, 10.843, -550.995}, 40, 70, -104.762},
    {{82.122, 27.253, -644.797}, 40, 70, -104.762},
    {{194.884, -2.461, -636.471}, 40, 40, -104.762},
    {{156.023, 7.779, -639.33}, 40, 20, -104.762},
    {{134.002, -53.012, -634.287}, 40, 20, -104.762},
    {{180.92, -66.973, -624.758}, 40, 40, -104.762},
    {{66.545, -37.109, -634.287}, 40, 50, -104.762},
    {{188.232, -68.9, -561.177}, 40, 40, -104.762},
    {{68.613, -38.988, -567.633}, 40, 70, -102.457},
    {{129.746, -51.891, -560.448}, 40, 20, -111.662},
};

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p) {
    double best = 1e9;
    for (const Capsule& c : tunnelCapsules) {
        const double a = c.degrees * pi / 180;
        const V3 axis{-std::sin(a), std::cos(a), 0};
        const V3 v{p[0] - c.centre[0], p[1] - c.centre[1], p[2] - c.centre[2]};
        const double s = std::clamp(v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2], -c.height / 2,
                                    c.height / 2);
        const V3 q{c.centre[0] + axis[0] * s, c.centre[1] + axis[1] * s, c.centre[2] + axis[2] * s};
        best = std::min(best, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) - c.radius);
    }
    return best;
}

// The free middle of the tunnel, every 10 units of x (found by searching each
// cross-section for the point farthest from the capsules).
const std::vector<V3> tunnelLine = {
    {0, 22, -588},    {10, 18, -594},   {20, 16, -594},   {30, 12, -598},   {40, 10, -602},
    {50, 6, -602},    {60, 4, -604},    {70, 2, -604},    {80, -2, -602},   {90, -4, -604},
    {100, -6, -604},  {110, -10, -604}, {120, -12, -604}, {130, -16, -596}, {140, -18, -594},
    {150, -20, -594}, {160, -24, -592}, {170, -26, -592}, {180, -28, -592}, {190, -30, -592},
    {200, -32, -590}, {210, -34, -588}, {220, -36, -590}};

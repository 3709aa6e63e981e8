#include "Tunnel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p) {
    double best = 1e9;
    for (const moTunnelCapsule& c : tunnelCapsules) {
        const double a = c.degrees * pi / 180;
        const V3 axis{-std::sin(a), std::cos(a), 0};
        const V3 v{p[0] - c.x, p[1] - c.y, p[2] - c.z};
        const double s = std::clamp(v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2], -c.height / 2,
                                    c.height / 2);
        const V3 q{c.x + axis[0] * s, c.y + axis[1] * s, c.z + axis[2] * s};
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

#pragma once

#include <array>

// The nineteen static capsules that wall in the demo's tunnel: centre,
// radius, height of the straight part (along the capsule's local y axis) and
// rotation about z in degrees. The demo puts them into its physics scene; the
// scene tool shapes the vein wall's mesh and the tunnel camera around them.
// Header only, so that the content tools can share it without the engine.
struct moTunnelCapsule {
    double x, y, z;
    double radius, height, degrees;
};

inline constexpr std::array<moTunnelCapsule, 19> tunnelCapsules = {{
    {80.838, 14.107, -666.227, 50, 50, -104.281},   {148.048, 61.576, -599.629, 70, 150, -105.051},
    {177.863, -12.372, -658.741, 50, 60, -103.843}, {85.723, -84.742, -599.629, 70, 110, -105.051},
    {170.379, -86.898, -598.753, 50, 60, -98.724},  {92.059, 11.251, -537.055, 50, 65, -104.259},
    {187.672, -23.716, -528.753, 50, 60, -103.766}, {199.624, 36.466, -546.668, 70, 60, -98.417},
    {133.653, -0.474, -569.152, 20, 20, -104.762},  {90.705, 10.843, -550.995, 40, 70, -104.762},
    {82.122, 27.253, -644.797, 40, 70, -104.762},   {194.884, -2.461, -636.471, 40, 40, -104.762},
    {156.023, 7.779, -639.33, 40, 20, -104.762},    {134.002, -53.012, -634.287, 40, 20, -104.762},
    {180.92, -66.973, -624.758, 40, 40, -104.762},  {66.545, -37.109, -634.287, 40, 50, -104.762},
    {188.232, -68.9, -561.177, 40, 40, -104.762},   {68.613, -38.988, -567.633, 40, 70, -102.457},
    {129.746, -51.891, -560.448, 40, 20, -111.662},
}};

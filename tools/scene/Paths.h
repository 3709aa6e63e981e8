#pragma once

// Paths over demo time (seconds) for the scene's moving nodes and cameras.
#include <array>
#include <functional>
#include <utility>
#include <vector>

using V3 = std::array<double, 3>;
using Path = std::function<V3(double)>;

V3 lerp(V3 a, V3 b, double t);
// Through way points at given times, eased between them (resting at each).
Path route(std::vector<std::pair<double, V3>> points);
// Round a centre from t0 to t1: angle (degrees, 0 on +x, 90 on +z) from a0
// to a1 and height over the centre from h0 to h1, both linear.
Path orbit(V3 centre, double radius, double t0, double t1, double a0, double a1, double h0,
           double h1);
// Through the points at constant speed from t0 to t1.
Path polyline(std::vector<V3> points, double t0, double t1);
// One path per time span: the first span whose end lies after t.
Path phases(std::vector<std::pair<double, Path>> spans);
// From one path into another over [t0, t1], eased.
Path blend(Path a, Path b, double t0, double t1);
Path hold(V3 p);

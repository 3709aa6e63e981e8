#include "Paths.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
} // namespace

V3 lerp(V3 a, V3 b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// A path through way points at given times, eased between them (it rests
// at every way point).
Path route(std::vector<std::pair<double, V3>> points) {
    return [points](double t) {
        if (t <= points.front().first)
            return points.front().second;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (t <= points[i].first) {
                const double span = points[i].first - points[i - 1].first;
                double s = span > 0 ? (t - points[i - 1].first) / span : 1.0;
                s = s * s * (3 - 2 * s);
                return lerp(points[i - 1].second, points[i].second, s);
            }
        }
        return points.back().second;
    };
}

// Round a centre: the angle (degrees, 0 on +x, 90 on +z) and the height
// (over the centre) go linearly from the first to the second value.
Path orbit(V3 centre, double radius, double t0, double t1, double a0, double a1, double h0,
           double h1) {
    return [=](double t) {
        const double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        const double a = (a0 + (a1 - a0) * s) * pi / 180, h = h0 + (h1 - h0) * s;
        return V3{centre[0] + radius * std::cos(a), centre[1] + h,
                  centre[2] + radius * std::sin(a)};
    };
}

// Through the points at constant speed from t0 to t1.
Path polyline(std::vector<V3> points, double t0, double t1) {
    std::vector<double> at{0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const V3 &a = points[i - 1], &b = points[i];
        at.push_back(at.back() + std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    }
    return [=](double t) {
        const double d = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) * at.back();
        for (std::size_t i = 1; i < points.size(); ++i)
            if (d <= at[i])
                return lerp(points[i - 1], points[i], (d - at[i - 1]) / (at[i] - at[i - 1]));
        return points.back();
    };
}

// One path per time span: the span whose end is the first one after t.
Path phases(std::vector<std::pair<double, Path>> spans) {
    return [spans](double t) {
        for (const auto& [end, path] : spans)
            if (t < end)
                return path(t);
        return spans.back().second(t);
    };
}

// Blends from one path into the next over [t0, t1] (eased).
Path blend(Path a, Path b, double t0, double t1) {
    return [=](double t) {
        double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        s = s * s * (3 - 2 * s);
        return lerp(a(t), b(t), s);
    };
}

Path hold(V3 p) {
    return [p](double) { return p; };
}

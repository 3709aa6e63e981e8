/*
 * Evaluates a curve through control points that the spline owns one by one on the heap, so a
 * point's address survives growth of the list. A position comes from a window of four neighbouring
 * points, and a frame from two such positions a little apart. Points must be added in rising order
 * of parameter, since the search for the window depends on it.
 */
#include "math/moSpline.h"

#include "core/moDebugLog.h"
#include "math/moMatrix.h"

#include <algorithm>

void moSpline::addControlPoint(const moSplineControlPoint& point) {
    points_.push_back(std::make_unique<moSplineControlPoint>(point));
}

void moSpline::changeControlPoint(int pId, const moVec3& position, const moVec3& directionA,
                                  const moVec3& directionB) {
    if (pId < 0 || pId >= getControlPointCount()) {
        debugLog("moSpline::changeControlPoint pId >= array size!");
        return;
    }
    moSplineControlPoint& point = *points_[static_cast<std::size_t>(pId)];
    point.position = position;
    point.directionA = directionA;
    point.directionB = directionB;
}

moVec3 moSpline::evaluatePosition(float u) const {
    const int n = getControlPointCount();
    if (n < 4)
        return moVec3(0.0f, 0.0f, 0.0f);
    const auto k = [this](int i) -> const moSplineControlPoint& {
        return *points_[static_cast<std::size_t>(i)];
    };
    dx::Vec3 p0, p1, p2, p3;
    float t1, t2;
    if (u < k(0).parameter) {
        // Before the first point: a point reflected through it.
        const moVec3 reflected = k(0).position * 2.0f - k(1).position;
        // With u below the first parameter, s comes out negative and the first segment is extended
        // backwards.
        p0 = reflected.value();
        p1 = k(0).position.value();
        p2 = k(1).position.value();
        p3 = k(2).position.value();
        t1 = k(0).parameter;
        t2 = k(1).parameter;
    } else {
        // The first point whose parameter exceeds u (the producers order the
        // points by parameter, so a binary search finds it).
        const auto after =
            std::upper_bound(points_.begin(), points_.end(), u,
                             [](float value, const std::unique_ptr<moSplineControlPoint>& point) {
                                 return value < point->parameter;
                             });
        const int i = static_cast<int>(after - points_.begin());
        int c = i - 1;
        // Keeps the window inside the list, so its middle segment ends at point n - 2 at the
        // latest. With parameters 0, 0.25, 0.5, 0.75, 1 and u = 0.9, c drops from 3 to 2, the
        // segment is 0.5 to 0.75 and s is 1.6, beyond its end.
        if (i == n || c >= n - 2)
            c = n - 3;
        // For u in the first segment the window cannot start earlier, so the second segment is
        // extended backwards with a negative s.
        const int first = c <= 0 ? 0 : c - 1;
        p0 = k(first).position.value();
        p1 = k(first + 1).position.value();
        p2 = k(first + 2).position.value();
        p3 = k(first + 3).position.value();
        t1 = k(first + 1).parameter;
        t2 = k(first + 2).parameter;
    }
    // Neighbouring parameters must differ, or this divides by zero.
    const float s = (u - t1) / (t2 - t1);
    dx::Vec3 out;
    dx::vec3CatmullRom(&out, &p0, &p1, &p2, &p3, s);
    return moVec3(out);
}

void moSpline::evaluateFrame(moMatrix& out, float u) const {
    const moVec3 p = evaluatePosition(u);
    // The heading is the chord to a point 0.01 further on in u, not an exact tangent.
    moVec3 f = evaluatePosition(u + 0.01f) - p;
    f.normalize();
    // World up crossed with the heading gives a level side vector. It shortens as the heading
    // tilts: with f.y = 0.6, r and v are both 0.8 long.
    moVec3 r = moVec3(0.0f, 1.0f, 0.0f).cross(f);
    moVec3 v;
    if (r.length() != 0.0f) {
        v = f.cross(r);
    } else {
        // Straight up or down.
        r = f.y > 0.0f ? moVec3(1.0f, 0.0f, 0.0f) : moVec3(-1.0f, 0.0f, 0.0f);
        // This is f cross r for both signs chosen above, so the frame keeps the same handedness as
        // in the normal case.
        v = moVec3(0.0f, 0.0f, -1.0f);
    }
    out.setIdentity();
    float(&m)[4][4] = out.matrix.m;
    m[0][0] = r.x;
    m[0][1] = r.y;
    m[0][2] = r.z;
    m[1][0] = v.x;
    m[1][1] = v.y;
    m[1][2] = v.z;
    m[2][0] = f.x;
    m[2][1] = f.y;
    m[2][2] = f.z;
    // Comes after the axes are set; their w is 0, so only the last row takes up p.
    out.translate(p);
}

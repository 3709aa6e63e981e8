#pragma once

#include "core/moBase.h"
#include "math/moVec3.h"

#include <memory>
#include <vector>

class moMatrix;

// One control point: its curve parameter, its position and two stored directions.
struct moSplineControlPoint {
    float parameter = 0.0f;
    moVec3 position;
    moVec3 directionA;
    moVec3 directionB;
};

// A 3D Catmull-Rom curve through control points ordered by parameter. The
// first and last points only shape the ends: the curve runs through the inner
// points and continues their first and last segments beyond them.
class moSpline : public moBase {
    MO_REGISTERED_CLASS(moSpline, moBase)

public:
    moSpline() = default;
    ~moSpline() override = default;
    moSpline(const moSpline&) = delete;
    moSpline& operator=(const moSpline&) = delete;

    void addControlPoint(const moSplineControlPoint& point);
    // Replaces the vectors of point pId, keeping its parameter; a bad index is
    // reported to the debug log and changes nothing.
    void changeControlPoint(int pId, const moVec3& position, const moVec3& directionA,
                            const moVec3& directionB);
    int getControlPointCount() const { return static_cast<int>(points_.size()); }
    const moSplineControlPoint& getControlPoint(int i) const { return *points_[static_cast<std::size_t>(i)]; }

    // (0, 0, 0) with fewer than four points.
    moVec3 evaluatePosition(float u) const;
    // Rows: side, up, forward (not normalised where the curve climbs), position.
    void evaluateFrame(moMatrix& out, float u) const;

protected:
    std::vector<std::unique_ptr<moSplineControlPoint>> points_;
};

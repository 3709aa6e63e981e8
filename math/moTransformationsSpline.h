#pragma once

#include "core/moACommand.h"
#include "math/moSpline.h"

#include <vector>

class moATransformation;
class moTransformationsSpline;

// Runs the target spline's updatePoints.
class moCmdTransformationsSpline : public moACommand {
public:
    explicit moCmdTransformationsSpline(moTransformationsSpline* target) : target_(target) {}
    void execute() override;

private:
    moTransformationsSpline* target_;
};

// A spline through the positions of a list of transformations, one control
// point each, refreshed every frame while tracking.
class moTransformationsSpline : public moSpline {
    MO_REGISTERED_CLASS(moTransformationsSpline, moSpline)

public:
    moTransformationsSpline() = default;
    ~moTransformationsSpline() override = default;

    void addTransformation(moATransformation* t);
    void updatePoints();
    void startTracking();
    bool isTracking() const { return tracking_; }
    void stopTracking() { tracking_ = false; }

private:
    void setPointFrom(int i, moATransformation* t);

    bool tracking_ = false;
    std::vector<moATransformation*> transformations_;
    moCmdTransformationsSpline updateCommand_{this};
};

#pragma once

#include "core/moACommand.h"
#include "math/moSpline.h"

class moATransformation;
class moPathSpline;

// Runs the target path spline's track.
class moCmdTrackSpline : public moACommand {
public:
    explicit moCmdTrackSpline(moPathSpline* target) : target_(target) {}
    void execute() override;

private:
    moPathSpline* target_;
};

// Records the path of a moving transformation: the head point follows it
// every frame; every interval the points move one place towards the tail and,
// up to the maximum count, a new head is appended.
class moPathSpline : public moSpline {
    MO_REGISTERED_CLASS(moPathSpline, moSpline)

public:
    moPathSpline() = default;
    ~moPathSpline() override = default;

    void setTrackedTransformation(moATransformation* t) { tracked_ = t; }
    void setMaxPoints(int n) { maxPoints_ = n; }
    void setInterval(float seconds) { interval_ = seconds; }
    // Tracking on; the track command joins the current scene's next update pass.
    void startTracking();
    bool isTracking() const { return tracking_; }
    void stopTracking() { tracking_ = false; }
    void track();
    int getHeadIndex() const { return headIndex_; }

private:
    bool tracking_ = false;
    int maxPoints_ = 0;
    moATransformation* tracked_ = nullptr;
    float interval_ = 0.0f;
    float elapsed_ = 0.0f;
    int headIndex_ = -1;
    moCmdTrackSpline trackCommand_{this};
    moSplineControlPoint tailCopy_;
};

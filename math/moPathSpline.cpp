/*
 * Keeps a trail of control points behind a moving transformation, with index 0 as the tail and
 * headIndex_ as the head. Each run of track queues its command for one more run while tracking is
 * on, so after a stop an already queued run still happens and then the chain ends. Without a
 * current scene nothing is queued, and startTracking must be called again.
 */
#include "math/moPathSpline.h"

#include "core/moGlobals.h"
#include "scene/moATransformation.h"
#include "scene/moScene.h"

void moCmdTrackSpline::execute() { target_->track(); }

void moPathSpline::startTracking() {
    tracking_ = true;
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(&trackCommand_, true);
}

namespace {
moVec3 inParentSpace(moATransformation* t, const moVec3& p) {
    moVec3 out;
    t->getLocalMatrix()->transformPoint(out, p);
    return out;
}
} // namespace

void moPathSpline::track() {
    // The first run lays down two points 0.01 apart along the object's own z axis, which gives the
    // trail a direction before anything has moved.
    if (headIndex_ == -1) {
        const moVec3 b = inParentSpace(tracked_, moVec3(0.0f, 0.0f, -0.01f));
        const moVec3 h = inParentSpace(tracked_, moVec3(0.0f, 0.0f, 0.0f));
        const moVec3 d = h - b;
        addControlPoint({0.0f, b, d * -1.0f, d});
        addControlPoint({1.0f, h, d * -1.0f, d});
        headIndex_ = 1;
    } else {
        bool shifted = false;
        elapsed_ += frameTime;
        if (elapsed_ > interval_) {
            // Keeps the remainder, so shifts hold their average pace: 0.55 with an interval of 0.5
            // leaves 0.05.
            elapsed_ -= interval_;
            // Goes from tail to head so that each point is read before it is overwritten; the
            // parameters stay with their slots.
            for (int i = 1; i <= headIndex_; ++i) {
                const moSplineControlPoint& from = *points_[static_cast<std::size_t>(i)];
                moSplineControlPoint& to = *points_[static_cast<std::size_t>(i - 1)];
                to.position = from.position;
                to.directionA = from.directionA;
                to.directionB = from.directionB;
            }
            tailCopy_ = *points_[0];
            shifted = true;
        }
        const moVec3 h = inParentSpace(tracked_, moVec3(0.0f, 0.0f, 0.0f));
        const moVec3 d = inParentSpace(tracked_, moVec3(0.0f, 0.0f, 0.01f)) - h;
        changeControlPoint(headIndex_, h, d, d * -1.0f);
        if (shifted && headIndex_ < maxPoints_ - 1) {
            // The new head starts on top of the old one, which stays in place while later runs
            // move the new head.
            addControlPoint({0.0f, h, d * -1.0f, d});
            ++headIndex_;
            // Uniform parameters, accumulated the way the points are walked.
            const float step = 1.0f / static_cast<float>(headIndex_);
            // Four points give headIndex_ 3, a step of 1/3 and parameters 0, 1/3, 2/3 and about 1.
            float parameter = 0.0f;
            for (auto& point : points_) {
                point->parameter = parameter;
                parameter += step;
            }
        }
    }
    if (tracking_)
        if (moScene* scene = moScene::getCurrentScene())
            scene->addUpdateCommand(&trackCommand_, true);
}

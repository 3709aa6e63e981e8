/*
 * Places one spline control point at the local position of each transformation in a list. Adding a
 * transformation sets its point at once. While tracking, the queued command runs updatePoints,
 * which rereads them all and queues the command again.
 */
#include "math/moTransformationsSpline.h"

#include "scene/moATransformation.h"
#include "scene/moScene.h"

void moCmdTransformationsSpline::execute() { target_->updatePoints(); }

void moTransformationsSpline::addTransformation(moATransformation* t) {
    transformations_.push_back(t);
    const int count = static_cast<int>(transformations_.size());
    setPointFrom(count - 1, t);
    if (count >= 2) {
        // Spreads the parameters evenly from 0 to 1: three points get 0, 0.5 and 1.
        const float step = 1.0f / static_cast<float>(count - 1);
        float parameter = 0.0f;
        for (auto& point : points_) {
            point->parameter = parameter;
            parameter += step;
        }
    }
}

void moTransformationsSpline::updatePoints() {
    for (std::size_t i = 0; i < transformations_.size(); ++i)
        setPointFrom(static_cast<int>(i), transformations_[i]);
    if (tracking_)
        if (moScene* scene = moScene::getCurrentScene())
            scene->addUpdateCommand(&updateCommand_, true);
}

void moTransformationsSpline::startTracking() {
    tracking_ = true;
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(&updateCommand_, true);
}

void moTransformationsSpline::setPointFrom(int i, moATransformation* t) {
    moVec3 p, d;
    t->getLocalMatrix()->transformPoint(p, moVec3(0.0f, 0.0f, 0.0f));
    t->getLocalMatrix()->transformDirection(d, moVec3(0.0f, 0.0f, 10.0f));
    // An index equal to the point count appends, so new points must arrive in ascending order.
    if (i == getControlPointCount())
        addControlPoint({1.0f, p, d * -1.0f, d});
    else
        changeControlPoint(i, p, d * -1.0f, d);
}

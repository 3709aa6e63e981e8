/*
 * Plays curve-driven local matrices. The play commands turn on continuous updating, so each update
 * queues the next, and updateLocal samples the curves at the current frame and then advances the
 * clock. Stopping leaves the last matrix in place.
 */
#include "scene/moAnimatedTransformation.h"

#include "core/moGlobals.h"
#include "math/moAnimationCurve.h"

#include <cmath>

// The time is not reset, so playing resumes from wherever the clock stands.
void moCmdPlayAnimatedTransformationOnce::execute() {
    target_->continuousUpdate = true;
    target_->playing = true;
    target_->looping = false;
    target_->scheduleUpdate(nullptr, true);
}

void moCmdPlayAnimatedTransformationLoop::execute() {
    target_->continuousUpdate = true;
    target_->playing = true;
    target_->looping = true;
    target_->scheduleUpdate(nullptr, true);
}

void moCmdStopAnimatedTransformation::execute() {
    target_->playing = false;
    target_->continuousUpdate = false;
}

void moCmdSetTimeAnimatedTransformation::execute() {
    target_->time = time;
    target_->scheduleUpdate(nullptr, true);
}

float moAnimatedTransformation::channelAt(Channel channel, float f) const {
    return curves_[channel] != nullptr ? curves_[channel]->evaluate(f, false) : 0.0f;
}

// The test looks at f, the frame just evaluated, not at the advanced time, so the wrap comes after
// a frame past the end has been shown.
void moAnimatedTransformation::advanceClock(float f, bool inclusive, float stopTime) {
    time += frameTime;
    auto past = [&](float frame) { return inclusive ? frame >= endFrame_ : frame > endFrame_; };
    if (!past(f))
        return;
    const float period = endFrame_ / frameRate_;
    // Written as a negation so that NaN from 0 / 0 also ends up here; a zero rate with a nonzero
    // end frame gives infinity.
    if (!(period > 0.0f) || !std::isfinite(period)) {
        // Without a positive length there is nothing to wrap into: stop.
        playing = false;
        continuousUpdate = false;
        return;
    }
    float next;
    // Repeats for steps longer than one period: with a period of 4 seconds, a time of 9 becomes 5
    // and then 1.
    do {
        time -= period;
        next = time * frameRate_;
        if (!looping) {
            time = stopTime;
            playing = false;
            continuousUpdate = false;
        }
    } while (past(next));
}

bool moAnimatedTransformation::updateLocal() {
    if (!playing)
        return false;
    local_.setIdentity();
    const float f = time * frameRate_;
    const float tx = channelAt(translateX, f), ty = channelAt(translateY, f),
                tz = channelAt(translateZ, f);
    const auto radians = [](float degrees) { return (degrees / 180.0f) * 3.1415927f; };
    const float rx = radians(channelAt(rotateX, f)), ry = radians(channelAt(rotateY, f)),
                rz = radians(channelAt(rotateZ, f));
    // A missing curve yields 0, not 1, so all three scale curves are needed or the node collapses
    // along that axis.
    const float sx = channelAt(scaleX, f), sy = channelAt(scaleY, f), sz = channelAt(scaleZ, f);
    local_.scaleX(sx);
    local_.scaleY(sy);
    local_.scaleZ(sz);
    local_.rotateX(rx);
    local_.rotateY(ry);
    local_.rotateZ(rz);
    local_.translate(tx, ty, tz);
    advanceClock(f, false, endFrame_ / frameRate_);
    return true;
}

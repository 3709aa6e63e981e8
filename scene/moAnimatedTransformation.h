#pragma once

#include "scene/moAnimationCommands.h"
#include "scene/moStdTransformation.h"

class moAnimationCurve;

// A local matrix rebuilt every frame from nine curves (translation, rotation
// in degrees, scale per axis) at the transformation's own clock, advanced by
// the frame time while it plays.
class moAnimatedTransformation : public moStdTransformation {
    MO_REGISTERED_CLASS(moAnimatedTransformation, moStdTransformation)

public:
    enum Channel { translateX, translateY, translateZ, rotateX, rotateY, rotateZ, scaleX, scaleY, scaleZ };

    moAnimatedTransformation() = default;
    ~moAnimatedTransformation() override = default;

    bool updateLocal() override;

    void setEndFrame(float frame) { endFrame_ = frame; }
    float getEndFrame() const { return endFrame_; }
    void setFrameRate(float rate) { frameRate_ = rate; }
    float getFrameRate() const { return frameRate_; }
    void setCurve(Channel channel, moAnimationCurve* curve) { curves_[channel] = curve; }
    moAnimationCurve* getCurve(Channel channel) const { return curves_[channel]; }

    moCmdPlayAnimatedTransformationOnce* getPlayOnceCommand() { return &playOnce_; }
    moCmdPlayAnimatedTransformationLoop* getPlayLoopCommand() { return &playLoop_; }
    moCmdStopAnimatedTransformation* getStopCommand() { return &stop_; }
    moCmdSetTimeAnimatedTransformation* getSetTimeCommand() { return &setTime_; }

    float time = 0.0f;
    bool playing = false;
    bool looping = false;

    // A curve's value at frame f; 0 without a curve.
    float channelAt(Channel channel, float f) const;

protected:
    // Moves the clock on after an evaluation at frame f: wraps a looping
    // animation, or stops a played-once one at `stopTime`. With inclusive, f
    // equal to the end frame counts as past it.
    void advanceClock(float f, bool inclusive, float stopTime);

    moAnimationCurve* curves_[9] = {};
    float endFrame_ = 0.0f;
    float frameRate_ = 0.0f;

private:
    moCmdPlayAnimatedTransformationOnce playOnce_{this};
    moCmdPlayAnimatedTransformationLoop playLoop_{this};
    moCmdStopAnimatedTransformation stop_{this};
    moCmdSetTimeAnimatedTransformation setTime_{this};
};

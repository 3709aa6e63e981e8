#pragma once

#include "core/moACommand.h"

class moAnimatedTransformation;

// Starts the target playing once.
class moCmdPlayAnimatedTransformationOnce : public moACommand {
public:
    explicit moCmdPlayAnimatedTransformationOnce(moAnimatedTransformation* target)
        : target_(target) {}
    void execute() override;

private:
    moAnimatedTransformation* target_;
};

// Starts the target playing in a loop.
class moCmdPlayAnimatedTransformationLoop : public moACommand {
public:
    explicit moCmdPlayAnimatedTransformationLoop(moAnimatedTransformation* target)
        : target_(target) {}
    void execute() override;

private:
    moAnimatedTransformation* target_;
};

// Stops the target at its current time.
class moCmdStopAnimatedTransformation : public moACommand {
public:
    explicit moCmdStopAnimatedTransformation(moAnimatedTransformation* target)
        : target_(target) {}
    void execute() override;

private:
    moAnimatedTransformation* target_;
};

// Sets the target's time and schedules one update.
class moCmdSetTimeAnimatedTransformation : public moACommand {
public:
    explicit moCmdSetTimeAnimatedTransformation(moAnimatedTransformation* target)
        : target_(target) {}
    void execute() override;

    float time = 0.0f;

private:
    moAnimatedTransformation* target_;
};

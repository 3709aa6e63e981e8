#pragma once

#include "core/moACommand.h"

class moPhysicsActor;

// Turns a kinematic body about its own axes by angular speeds (radians per
// second) that decay towards 0 at `decay` per second.
class moRotateImpulseOctopus : public moACommand {
    MO_REGISTERED_CLASS(moRotateImpulseOctopus, moACommand)

public:
    moRotateImpulseOctopus() = default;
    ~moRotateImpulseOctopus() override = default;

    void setSpeeds(float x, float y, float z);
    void start();
    void stop() { running_ = false; }
    void execute() override;

    moPhysicsActor* actor = nullptr;
    float decay = 1.1f;
    float speedX = 4.0f;
    float speedY = 0.0f;
    float speedZ = 0.0f;

private:
    bool running_ = false;
    float lastAngles_[3] = {0, 0, 0};
    bool positive_[3] = {true, true, true};
};

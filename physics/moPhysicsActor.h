#pragma once

#include "physics/moPhysicsTypes.h"

#include <memory>

class moPhysicsWorld;

// A rigid body (or a static collider) of the rigid-body layer.
class moPhysicsActor {
public:
    struct Impl; // the library behind it

    ~moPhysicsActor();
    moPhysicsActor(const moPhysicsActor&) = delete;
    moPhysicsActor& operator=(const moPhysicsActor&) = delete;

    moPhysicsPose getGlobalPose() const;
    // Moves a kinematic actor (it reaches the pose in the next step).
    void moveGlobalPose(const moPhysicsPose& pose);
    // Forces and torques act through the next simulate call, on every sub-step.
    void addForce(const moPhysicsVec& force, bool wakeUp = true);
    void addTorque(const moPhysicsVec& torque, bool wakeUp = true);
    // What the next simulate call will apply (the sums of the calls above).
    moPhysicsVec getPendingForce() const;
    moPhysicsVec getPendingTorque() const;
    bool readBodyFlag(std::uint32_t flag) const;
    void raiseBodyFlag(std::uint32_t flag);
    void clearBodyFlag(std::uint32_t flag);
    void wakeUp(float wakeCounter = 0.4f);
    bool isDynamic() const;
    moPhysicsVec getLinearVelocity() const;
    void setUserData(void* data) { userData = data; }
    void* getUserData() const { return userData; }

    void* userData = nullptr;

private:
    friend class moPhysicsWorld;
    explicit moPhysicsActor(std::unique_ptr<Impl> impl);
    void refilter();
    std::unique_ptr<Impl> impl_;
};

#pragma once

#include "physics/moPhysicsTypes.h"

#include <memory>

class moPhysicsActor;
class moPhysicsJoint;
class btDiscreteDynamicsWorld;

// A rigid-body scene stepped at a fixed 1/60 s: simulate(n/60) runs n steps
// of exactly 1/60 s, applying the queued forces before each; fetchResults
// then completes it (the steps run inside simulate, so the fetch is immediate).
class moPhysicsWorld {
public:
    struct Impl; // the library behind it

    static constexpr float stepLength = 1.0f / 60.0f;

    moPhysicsWorld(const moSceneDesc& desc, moPhysicsOutputStream* output);
    ~moPhysicsWorld();
    moPhysicsWorld(const moPhysicsWorld&) = delete;
    moPhysicsWorld& operator=(const moPhysicsWorld&) = delete;

    // Null, with an error report, for an invalid description.
    moPhysicsActor* createActor(const moActorDesc& desc);
    void releaseActor(moPhysicsActor* actor);
    moPhysicsJoint* createJoint(const moSphericalJointDesc& desc);
    void releaseJoint(moPhysicsJoint* joint);

    // Restitution and static/dynamic friction of every body, combined
    // between two bodies as their average.
    void setDefaultMaterial(float restitution, float staticFriction, float dynamicFriction);
    void setTiming(float maxTimestep, int maxIterations);
    void simulate(float elapsed);
    void flushStream() {}
    bool fetchResults(bool block = true);

    // Lines of every body's shapes and joints, and contact points, from the last step.
    const moDebugRenderable* getDebugRenderable();
    int getActorCount() const;
    int getStepCount() const { return steps_; }
    // The library's world itself, for measuring this layer against it.
    btDiscreteDynamicsWorld& native();

private:
    friend class moPhysicsActor;
    std::unique_ptr<Impl> impl_;
    int steps_ = 0;
};

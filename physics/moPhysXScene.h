#pragma once

#include "core/moACommand.h"
#include "core/moBase.h"
#include "physics/moPhysicsTypes.h"

#include <memory>
#include <vector>

class moPhysicsWorld;
class moPhysicsJoint;
class moPhysXScene;

// A force or torque queued for the next step.
struct ForceRecord {
    moPhysicsActor* actor;
    float x, y, z;
    int kind; // 1 force, 2 torque; others are ignored
};

// Draws the rigid-body layer's debug geometry (fixed function, wireframe).
class moPhysXDebugRenderer : public moACommand {
    MO_REGISTERED_CLASS(moPhysXDebugRenderer, moACommand)

public:
    moPhysXDebugRenderer() = default;
    ~moPhysXDebugRenderer() override = default;
    void setRenderable(const moDebugRenderable* renderable) { renderable_ = renderable; }
    void execute() override;

private:
    const moDebugRenderable* renderable_ = nullptr;
};

class moCmdPhysXSimulate : public moACommand {
public:
    explicit moCmdPhysXSimulate(moPhysXScene* target) : target_(target) {}
    void execute() override;

private:
    moPhysXScene* target_;
};

class moCmdPhysXFetchResults : public moACommand {
public:
    explicit moCmdPhysXFetchResults(moPhysXScene* target) : target_(target) {}
    void execute() override;

private:
    moPhysXScene* target_;
};

class moCmdPhysXDebugRenderer : public moACommand {
public:
    explicit moCmdPhysXDebugRenderer(moPhysXScene* target) : target_(target) {}
    void execute() override;

private:
    moPhysXScene* target_;
};

// One rigid-body scene stepped at 60 steps a second with the engine scene's
// frames: simulated at the end of a frame, fetched at the start of the next
// frame's update queue. Queued forces are applied at the next step.
class moPhysXScene : public moBase {
    MO_REGISTERED_CLASS(moPhysXScene, moBase)

public:
    static constexpr float stepTime = 1.0f / 60.0f;

    moPhysXScene();
    ~moPhysXScene() override;
    moPhysXScene(const moPhysXScene&) = delete;
    moPhysXScene& operator=(const moPhysXScene&) = delete;

    // Null, with a message, when the library refuses the description.
    moPhysicsActor* createActor(const moActorDesc& desc);
    moPhysicsJoint* createJoint(const moSphericalJointDesc& desc);
    void releaseActor(moPhysicsActor* actor);
    void releaseJoint(moPhysicsJoint* joint);

    moPhysicsWorld* getWorld() const { return world_.get(); }
    void setWorld(std::unique_ptr<moPhysicsWorld> world);
    float getAccumulator() const { return accumulator_; }
    bool isSimulating() const { return simulating_; }
    moCmdPhysXSimulate* getSimulateCommand() { return &simulateCommand_; }
    moCmdPhysXFetchResults* getFetchCommand() { return &fetchCommand_; }

    void simulate();
    void fetchResults();
    void renderDebug();

    std::vector<ForceRecord> pendingForces;
    bool forcesPaused = false;
    bool debugRenderEnabled = false;

private:
    std::unique_ptr<moPhysicsWorld> world_;
    float accumulator_ = 0.0f;
    bool simulating_ = false;
    moCmdPhysXSimulate simulateCommand_{this};
    moCmdPhysXFetchResults fetchCommand_{this};
    moCmdPhysXDebugRenderer debugCommand_{this};
    moPhysXDebugRenderer debugRenderer_;
};

#pragma once

#include "scene/moATransformation.h"

class moPhysicsActor;
class moScene;

// A transformation whose local matrix follows a rigid body's global pose.
// Continuous from construction: once its update has run it re-queues itself.
class moPhysXTransformation : public moATransformation {
    MO_REGISTERED_CLASS(moPhysXTransformation, moATransformation)

public:
    moPhysXTransformation() { continuousUpdate = true; }
    ~moPhysXTransformation() override = default;

    // Also points the actor's user data at this transformation's node.
    void setActor(moPhysicsActor* actor);
    moPhysicsActor* getActor() const { return actor_; }
    bool updateLocal() override;
    void startContinuousUpdate();
    void stopContinuousUpdate() { continuousUpdate = false; }
    // Adds the update to scene's update queue for this frame, scheduled or not.
    void scheduleIn(moScene* scene);

private:
    moPhysicsActor* actor_ = nullptr;
};

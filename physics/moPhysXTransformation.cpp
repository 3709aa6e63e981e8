/*
 * Copies the pose of a rigid body into a node's local matrix when its update runs, and queues that
 * update with a scene. Without an actor the update just logs and leaves the matrix as it was.
 */
#include "physics/moPhysXTransformation.h"

#include "core/moDebugLog.h"
#include "physics/moPhysicsActor.h"
#include "scene/moScene.h"

void moPhysXTransformation::setActor(moPhysicsActor* actor) {
    actor_ = actor;
    if (actor_ != nullptr)
        actor_->setUserData(getNode());
}

bool moPhysXTransformation::updateLocal() {
    if (actor_ == nullptr) {
        debugLog("moPhysXTransformation, actor is NULL!");
        return true;
    }
    const moPhysicsPose pose = actor_->getGlobalPose();
    // Column vectors in the library, row vectors here: the transpose.
    float(&m)[4][4] = local_.matrix.m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = pose.m[c][r];
        m[r][3] = 0.0f;
    }
    // Row vectors take the translation from the fourth row: a body at (1, 2, 3) gives 1, 2, 3, 1
    // there.
    m[3][0] = pose.t.x;
    m[3][1] = pose.t.y;
    m[3][2] = pose.t.z;
    m[3][3] = 1.0f;
    markLocalChanged();
    return true;
}

void moPhysXTransformation::startContinuousUpdate() {
    // The constructor sets this flag, so a new transformation returns here without queueing; this
    // queues only once the flag was cleared, as stopContinuousUpdate does.
    if (continuousUpdate)
        return;
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(getUpdateCommand(), false);
    continuousUpdate = true;
}

void moPhysXTransformation::scheduleIn(moScene* scene) {
    if (scene != nullptr)
        scene->addUpdateCommand(getUpdateCommand(), false);
}

/*
 * Keeps a node's matrices up to date through commands queued in the scene. scheduleUpdate queues
 * update, which rebuilds the local matrix, combines it with the parent's world matrix and passes
 * the change on to the children. Inverses are only marked stale then and computed when asked for.
 */
#include "scene/moATransformation.h"

#include "math/moVec3.h"
#include "math/moVec4.h"
#include "scene/moNode.h"
#include "scene/moScene.h"

void moCmdUpdateTransformation::execute() { target_->update(); }
void moCmdResetUpdateCmd::execute() { target_->clearUpdateScheduled(); }
void moCmdUpdatePrevTransformation::execute() {
    if (target_->keepPrevious)
        target_->copyWorldToPrevious();
}

// The two inverses are not set here because their stale flags start true, so the first getter call
// fills them.
moATransformation::moATransformation() {
    world_.setIdentity();
    local_.setIdentity();
    previous_.setIdentity();
}

void moATransformation::copyWorldToPrevious() { previous_.matrix = world_.matrix; }

moMatrix* moATransformation::getInverseMatrix() {
    if (worldInverseStale_) {
        dx::matrixInverse(&worldInverse_.matrix, nullptr, &world_.matrix);
        worldInverseStale_ = false;
    }
    return &worldInverse_;
}

moMatrix* moATransformation::getLocalInverseMatrix() {
    if (localInverseStale_) {
        dx::matrixInverse(&localInverse_.matrix, nullptr, &local_.matrix);
        localInverseStale_ = false;
    }
    return &localInverse_;
}

moMatrix* moATransformation::getWorldToNodeMatrix() {
    return inverted ? &world_ : getInverseMatrix();
}

moMatrix* moATransformation::getParentToNodeMatrix() {
    return inverted ? &local_ : getLocalInverseMatrix();
}

// An inverted transformation stores world to node, so going to world needs the inverse. If a view
// matrix only moves points by +5 in z, the node's origin comes out at z = -5 in the world.
void moATransformation::transformToWorld(moVec4& out, const moVec4& in) {
    (inverted ? getInverseMatrix() : &world_)->transformVec4(out, in);
}

void moATransformation::transformPointToWorld(moVec3& out, const moVec3& in) {
    (inverted ? getInverseMatrix() : &world_)->transformPoint(out, in);
}

void moATransformation::transformToNode(moVec4& out, const moVec4& in) {
    getWorldToNodeMatrix()->transformVec4(out, in);
}

void moATransformation::transformPointToNode(moVec3& out, const moVec3& in) {
    getWorldToNodeMatrix()->transformPoint(out, in);
}

// The flag merges repeated requests within a frame into one queued update. The reset command
// clears it at the end of the frame; without that, no later request would get through.
void moATransformation::scheduleUpdate(moScene* scene, bool nextFrame) {
    if (updateScheduled_)
        return;
    if (scene == nullptr)
        scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return; // nothing runs updates before the first scene frame
    scene->addUpdateCommand(&updateCommand_, nextFrame);
    scene->addEndOfFrameCommand(&resetCommand_, false);
    updateScheduled_ = true;
}

// The local matrix has to be current before the world matrix is built from it, and the parent's
// world matrix is read as it stands, so a parent must update before its children.
void moATransformation::update() {
    if (updateLocal())
        localInverseStale_ = true;
    const moMatrix* parentWorld = nullptr;
    if (node_ != nullptr && node_->getParent() != nullptr)
        parentWorld = node_->getParent()->getWorldMatrix();
    if (parentWorld != nullptr)
        dx::matrixMultiply(&world_.matrix, &parentWorld->matrix, &local_.matrix);
    else
        world_.matrix = local_.matrix; // no parent, or a parent without a transformation
    moScene* scene = moScene::getCurrentScene();
    if (node_ != nullptr) {
        for (moNode* child : node_->getChildren()) {
            if (moATransformation* t = child->getTransformation())
                t->scheduleUpdate(scene, false);
        }
    }
    // Queued directly because scheduleUpdate would return early while this frame's flag is still
    // set.
    if (continuousUpdate && scene != nullptr)
        scene->addUpdateCommand(&updateCommand_, true);
    worldInverseStale_ = true;
    // keepPrevious is tested again when the command runs, so clearing it in between cancels the
    // copy.
    if (keepPrevious && scene != nullptr)
        scene->addEndOfFrameCommand(&previousCommand_, true);
}

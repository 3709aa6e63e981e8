#pragma once

#include "core/moBase.h"
#include "math/moMatrix.h"
#include "scene/moTransformationCommands.h"

class moNode;
class moScene;
class moVec3;
class moVec4;

// The matrices of a node: local (relative to the parent), world, their cached
// inverses and the previous frame's world matrix. A transformation is updated
// only when something schedules it; each update schedules its node's children
// in the same frame.
class moATransformation : public moBase {
    MO_REGISTERED_CLASS(moATransformation, moBase)

public:
    moATransformation();
    ~moATransformation() override = default;
    moATransformation(const moATransformation&) = delete;
    moATransformation& operator=(const moATransformation&) = delete;

    // Node space to world space and back. For `inverted` transformations (view
    // matrices) the stored matrix maps world into node space.
    virtual void transformToWorld(moVec4& out, const moVec4& in);
    virtual void transformPointToWorld(moVec3& out, const moVec3& in);
    virtual void transformToNode(moVec4& out, const moVec4& in);
    virtual void transformPointToNode(moVec3& out, const moVec3& in);
    // The stored world matrix.
    virtual moMatrix* getMatrix() { return &world_; }
    virtual moMatrix* getInverseMatrix();
    // World to node: a camera's view matrix.
    virtual moMatrix* getWorldToNodeMatrix();
    virtual moMatrix* getPreviousMatrix() { return &previous_; }
    virtual moMatrix* getLocalMatrix() { return &local_; }
    virtual moMatrix* getLocalInverseMatrix();
    virtual moMatrix* getParentToNodeMatrix();
    // Recomputes the local matrix from the class's source; true when it changed.
    virtual bool updateLocal() { return false; }

    void setNode(moNode* node) { node_ = node; }
    moNode* getNode() const { return node_; }
    // Schedules one update in scene (null: the current scene) unless one is
    // already scheduled in this frame.
    void scheduleUpdate(moScene* scene, bool nextFrame);
    // Computes the world matrix (parent x local) and schedules the children.
    void update();
    void setKeepPrevious(bool keep) { keepPrevious = keep; }
    bool isUpdateScheduled() const { return updateScheduled_; }
    void clearUpdateScheduled() { updateScheduled_ = false; }
    void copyWorldToPrevious();

    bool inverted = false;
    bool continuousUpdate = false;
    bool keepPrevious = true;

protected:
    void markLocalChanged() { localInverseStale_ = true; }
    moCmdUpdateTransformation* getUpdateCommand() { return &updateCommand_; }

    moMatrix local_;

private:
    moNode* node_ = nullptr;
    moMatrix world_;
    moMatrix worldInverse_;
    moMatrix previous_;
    moMatrix localInverse_;
    bool localInverseStale_ = true;
    bool worldInverseStale_ = true;
    bool updateScheduled_ = false;
    moCmdUpdateTransformation updateCommand_{this};
    moCmdResetUpdateCmd resetCommand_{this};
    moCmdUpdatePrevTransformation previousCommand_{this};
};

#pragma once

#include "core/moBase.h"
#include "core/moIManagerListener.h"
#include "physics/moPhysXDebugOutput.h"
#include "physics/moPhysicsTypes.h"

#include <utility>
#include <vector>

class moScene;
class moPhysXScene;

// The process-wide owner of the rigid-body library and of one physics scene
// per engine scene. Created on first use; deletes itself on EV_SHUTDOWN.
class moPhysXManager : public moIManagerListener, public moBase {
    MO_REGISTERED_CLASS(moPhysXManager, moBase)

public:
    static moPhysXManager* getInstance();
    // The instance if it exists, without creating one.
    static moPhysXManager* existingInstance();
    ~moPhysXManager() override;
    moPhysXManager(const moPhysXManager&) = delete;
    moPhysXManager& operator=(const moPhysXManager&) = delete;

    // A physics scene stepping with engineScene's frames; null on failure.
    moPhysXScene* createPhysicsScene(const moSceneDesc& desc, moScene* engineScene);
    moPhysXScene* findPhysicsScene(const moScene* engineScene) const;
    bool hasSdk() const { return sdk_; }
    moPhysicsOutputStream* getOutputStream() { return &output_; }

    void handleEvent(moManagerEvent* event) override;

private:
    moPhysXManager();

    bool sdk_ = false;
    moPhysXDebugOutput output_;
    std::vector<std::pair<moScene*, moPhysXScene*>> scenes_;
};

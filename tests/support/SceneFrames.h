#pragma once

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "render/device/moDevice.h"
#include "scene/moAFrustumCulling.h"
#include "scene/moARenderableNode.h"
#include "scene/moScene.h"

// Runs one frame of a scene the way the engine does, without leaving the
// scene in the manager's queue for later tests.
inline void runSceneFrame(moScene& scene) {
    scene.execute();
    moCommandQueue& main = moManager::getInstance()->getMainQueue();
    main.swapQueues(); // the scene re-added itself for the next frame
    main.clearCurrent();
}

// One whole frame as the program runs it: clear the active device's target
// and depth, the scene, the end-of-frame event, and the main queue left
// empty.
inline void runProgramFrame(moScene& scene) {
    if (moDevice* device = moActiveDevice())
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    scene.execute();
    moManagerEvent end(moManager::getInstance(), EV_FRAME_END);
    moManager::getInstance()->dispatchEvent(&end);
    moCommandQueue& main = moManager::getInstance()->getMainQueue();
    main.swapQueues();
    main.clearCurrent();
}

// A renderable node that draws nothing: scene structure without drawing.
class moEmptyRenderable : public moARenderableNode {
public:
    void render() override {}
};

// Runs a culling every frame, as a schema would, by re-adding itself to the
// scene's update queue.
class moCullEveryFrame : public moACommand {
public:
    moCullEveryFrame(moScene* scene, moAFrustumCulling* culling)
        : scene_(scene), culling_(culling) {}
    void execute() override {
        culling_->execute();
        scene_->addUpdateCommand(this, true);
    }

private:
    moScene* scene_;
    moAFrustumCulling* culling_;
};

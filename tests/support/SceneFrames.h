#pragma once

#include "core/moManager.h"
#include "scene/moScene.h"

// Runs one frame of a scene the way the engine does, without leaving the
// scene in the manager's queue for later tests.
inline void runSceneFrame(moScene& scene) {
    scene.execute();
    moCommandQueue& main = moManager::getInstance()->getMainQueue();
    main.swapQueues(); // the scene re-added itself for the next frame
    main.clearCurrent();
}

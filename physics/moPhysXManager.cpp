/*
 * Keeps the single physics manager and the pairs of engine scene and physics scene. The first
 * getInstance call creates it and registers it with moManager, from which EV_SHUTDOWN later
 * reaches handleEvent. Deleting the manager deletes its physics scenes.
 */
#include "physics/moPhysXManager.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysicsWorld.h"
#include "scene/moScene.h"

namespace {
moPhysXManager* instance = nullptr;
}

moPhysXManager* moPhysXManager::getInstance() {
    if (instance == nullptr)
        instance = new moPhysXManager();
    return instance;
}

moPhysXManager* moPhysXManager::existingInstance() {
    return instance;
}

moPhysXManager::moPhysXManager() {
    moManager::getInstance()->addManager(this);
    // The rigid-body layer needs no library object of its own; its settings
    // (skin width, visualisation) are fixed in the layer.
    sdk_ = true;
    debugLog("Created physXSDK!");
}

moPhysXManager::~moPhysXManager() {
    for (auto& [engineScene, physicsScene] : scenes_)
        delete physicsScene;
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
    // Lets later existingInstance calls return null instead of a dangling pointer.
    if (instance == this)
        instance = nullptr;
}

moPhysXScene* moPhysXManager::createPhysicsScene(const moSceneDesc& desc, moScene* engineScene) {
    if (!sdk_ || engineScene == nullptr) {
        debugLog("moPhysXManager could not create NxScene!");
        return nullptr;
    }
    auto* scene = new moPhysXScene();
    auto world = std::make_unique<moPhysicsWorld>(desc, &output_);
    world->setTiming(1.0f / 60.0f, 8);
    scene->setWorld(std::move(world));
    // Starts the stepping loop; afterwards the physics scene's fetch queues this command again.
    engineScene->addEndOfFrameCommand(scene->getSimulateCommand(), true);
    scenes_.emplace_back(engineScene, scene);
    return scene;
}

moPhysXScene* moPhysXManager::findPhysicsScene(const moScene* engineScene) const {
    // The first match wins, should an engine scene have been given two physics scenes.
    for (const auto& [engine, physics] : scenes_) {
        if (engine == engineScene)
            return physics;
    }
    return nullptr;
}

void moPhysXManager::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_SHUTDOWN) {
        sdk_ = false;
        // No member may be touched after this; the destructor also unregisters the listener.
        delete this; // the dispatch goes on with the next listener
    }
}

/*
 * Drives the demo as a single scene command: the first execution builds the content, each later
 * one sets the clock, fires due script entries and then pushes the per-frame state. Every
 * execution ends by queueing the command again, so the chain stops if there is no current scene at
 * that point. Lookups by name answer null for what the scene file lacks, and the helpers here then
 * skip their work. Camera switches act on the schema remembered in the first run, while the light
 * borrows its place from one of six cameras collected during set-up.
 */
#include "demo/moDemoScene.h"

#include "core/moDebugLog.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moUserMessage.h"
#include "physics/moPhysXManager.h"
#include "render/device/moDeviceSurface.h"
#include "render/moASchema.h"
#include "scene/moARenderableNode.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <cstdio>
#include <string>

moDemoScene::moDemoScene() = default;

// Only the back buffer's reference is given back by hand. The nodes, splines and transformations
// that the builders obtained from the managers are not deleted here.
moDemoScene::~moDemoScene() {
    if (backBuffer != nullptr) {
        backBuffer->Release();
        backBuffer = nullptr;
    }
}

void moDemoScene::execute() {
    if (firstRun)
        runFirst();
    else
        runOrdinary();
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(this, true);
}

void moDemoScene::runFirst() {
    // Every material, effect and simulation makes its graphics resources
    // now, after the scene file has been loaded.
    moManager::getInstance()->initialize();
    // Remembered before the set-up steps below run, so that sceneSchema() keeps answering with
    // this pass whatever becomes current later.
    if (moScene* scene = moScene::getCurrentScene())
        sceneSchema_ = scene->getSchema();
    buildSwarm();
    buildSpheres();
    buildVolumeHead();
    buildHeadSplines();
    buildOctopi();
    buildTunnel();
    setupFlowFluid();
    buildCubes();
    setupScreenEffects();
    setupLight();
    setupEndScreen();
    // demoTime is still negative at this point, which tells the next run to start the clock.
    firstRun = false;
}

void moDemoScene::runOrdinary() {
    ++ordinaryRuns_;
    // Only the first ordinary run finds the initial -1. It starts the clock at the chosen time and
    // does not add its frame time, so the frame spent on building does not move the script
    // forward.
    if (demoTime < 0.0f)
        clock_.start(startTime_);
    else
        clock_.advance(frameTime);
    demoTime = clock_.now();
    timeline.fireDue(demoTime, [this](std::int32_t event, float entryTime) {
        // The observer hears of an entry before its event acts, and so sees the state from before
        // it.
        if (observer_)
            observer_(demoTime, entryTime, event);
        handleTimelineEvent(event);
    });

    // One message per press of the space bar: the moment, for writing the
    // script against the music.
    if (keyState[0x20]) {
        if (!spaceHeld) {
            spaceHeld = true;
            char text[32];
            std::snprintf(text, sizeof text, "%f", static_cast<double>(demoTime));
            debugLog(text);
        }
    } else {
        spaceHeld = false;
    }
    runPushes();
}

void moDemoScene::setupLight() {
    // Names count from 1, slots from 0: slot 0 holds "Licht1". A missing camera leaves its slot
    // null, which lightFrom() tolerates.
    for (int k = 0; k < 6; ++k)
        lightCameras[static_cast<std::size_t>(k)] = requireCamera("Licht" + std::to_string(k + 1));
    for (const char* name : {"sky1", "aderwand", "blutkoerper"}) {
        if (auto* node = dynamic_cast<moARenderableNode*>(requireNode(name));
            node != nullptr && node->getMaterial() != nullptr)
            node->getMaterial()->setUsesLight(false);
    }
    setFloorAmbient(0.8f);
    // Without its first light camera the light has no place: the scene then
    // stays unlit rather than lit from nowhere.
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr || lightCameras[0] == nullptr)
        return;
    scene->light = &sceneLight;
    scene->lightingEnabled = true;
    lightFrom(0);
    sceneLight.setCastShadows(true);
}

std::string moDemoScene::swarmMemberName(int i) {
    return "swarmObject" + std::to_string(i);
}

moNode* moDemoScene::requireNode(std::string_view name) {
    moScene* scene = moScene::getCurrentScene();
    moNode* node = scene != nullptr ? scene->findNode(name) : nullptr;
    // insert() reports whether the name was new, so a lookup repeated by the script stays silent
    // after the first message but still returns null.
    if (node == nullptr && reportedNodes_.insert(std::string(name)).second) {
        const std::string text = "the scene has no node \"" + std::string(name) +
                                 "\": the demo goes on without what needs it";
        debugLog(text);
        moTellUser(text);
    }
    return node;
}

moCamera* moDemoScene::requireCamera(std::string_view name) {
    moNode* node = requireNode(name);
    auto* camera = dynamic_cast<moCamera*>(node);
    // A missing node was already reported by requireNode(); this covers a node of another type,
    // once per name through the same set.
    if (node != nullptr && camera == nullptr && reportedNodes_.insert(std::string(name)).second)
        moTellUser("the scene's node \"" + std::string(name) + "\" is not a camera");
    return camera;
}

moPhysXScene* moDemoScene::physicsScene() {
    moPhysXManager* physics = moPhysXManager::existingInstance();
    moScene* scene = moScene::getCurrentScene();
    return physics != nullptr && scene != nullptr ? physics->findPhysicsScene(scene) : nullptr;
}

moASchema* moDemoScene::sceneSchema() {
    // Before the first run has stored a schema, the scene's current one has to serve.
    if (sceneSchema_ != nullptr)
        return sceneSchema_;
    moScene* scene = moScene::getCurrentScene();
    return scene != nullptr ? scene->getSchema() : nullptr;
}

void moDemoScene::setEnabled(std::string_view nodeName, bool enabled) {
    if (moNode* node = requireNode(nodeName))
        node->setEnabled(enabled);
}

// Both halves are independent: the light moves even if the camera is missing.
void moDemoScene::switchCamera(std::string_view camera, int lightCamera) {
    if (moCamera* c = requireCamera(camera); c != nullptr && sceneSchema() != nullptr)
        sceneSchema()->setCamera(c);
    lightFrom(lightCamera);
}

// The index must lie in 0 to 5, as it is not checked. An empty slot leaves the light where it was.
void moDemoScene::lightFrom(int lightCamera) {
    if (moCamera* c = lightCameras[static_cast<std::size_t>(lightCamera)])
        sceneLight.setTransformation(c->getTransformation());
}

void moDemoScene::setFloorAmbient(float factor) {
    auto* floor = dynamic_cast<moARenderableNode*>(requireNode("boden2"));
    if (auto* material =
            floor != nullptr ? dynamic_cast<moMaterialTexture*>(floor->getMaterial()) : nullptr)
        material->setAmbientFactor(moVec4(factor, factor, factor, 1.0f));
}

void moDemoScene::startAnimations() {
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return;
    for (moATransformation* t : scene->animatedTransformations) {
        auto* animated = dynamic_cast<moAnimatedTransformation*>(t);
        if (animated == nullptr)
            continue;
        // Rewinds to the start before playing, so a second call begins the animations again
        // instead of continuing them.
        animated->getSetTimeCommand()->time = 0.0f;
        scene->addUpdateCommand(animated->getSetTimeCommand(), true);
        scene->addUpdateCommand(animated->getPlayOnceCommand(), true);
    }
}

#include "demo/moDemoScene.h"

#include "audio/moFmodManager.h"
#include "audio/moSoundEvent.h"
#include "core/moDebugLog.h"
#include "core/moFramework.h"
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
    buildSwarm();
    buildSpheres();
    buildVolumeHead();
    buildHeadSplines();
    buildOctopi();
    buildTunnel();
    // (the flow fluid's set-up joins here)
    buildCubes();
    // (the screen effects' set-up joins here)
    setupLight();
    // (the end screen's set-up joins here)
    firstRun = false;
}

void moDemoScene::runOrdinary() {
    if (demoTime < 0.0f)
        demoTime = startTime_;
    else
        demoTime += frameTime;
    timeline.fireDue(demoTime, [this](std::int32_t event, float entryTime) {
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
    // (the per-frame pushes of the effects join here)
}

void moDemoScene::handleTimelineEvent(int id) {
    switch (id) {
    case 0:
        if (moSoundEvent* music = getFmodManager()->event)
            music->start();
        debugLog("Startmusic");
        break;
    case 1:
        startAnimations();
        debugLog("startAnimations");
        break;
    case 4:
        if (moSoundEvent* music = getFmodManager()->event) {
            music->start();
            music->stop(false);
        }
        debugLog("PreloadMusic");
        break;
    case 5:
        switchCamera("Kamera1", 0);
        break;
    case 6:
        switchCamera("Kamera2", 0);
        break;
    case 9:
        switchCamera("Kamera3", 1);
        break;
    case 10:
    case 11:
        setEnabled("ParallaxScene", id == 10);
        break;
    case 12:
    case 13:
        setEnabled("SphereScene", id == 12);
        break;
    case 14:
    case 15:
        setEnabled("spheres", id == 14);
        break;
    case 16:
    case 17:
        setEnabled("VolumeScene", id == 16);
        break;
    case 20:
    case 21:
        setEnabled("TunnelScene", id == 20);
        break;
    case 22:
    case 23:
        setEnabled("StroemungsScene", id == 22);
        break;
    case 24:
    case 25:
        setEnabled("WuerfelScene", id == 24);
        break;
    case 26:
    case 27:
        setEnabled("EndeScene", id == 26);
        break;
    case 32:
        switchCamera("Kamera4", 2);
        setFloorAmbient(0.4f);
        break;
    case 47:
        switchCamera("Kamera5", 3);
        break;
    case 48:
        switchCamera("Kamera6", 4);
        break;
    case 51:
        sceneLight.setSideOffset(2.0f);
        switchCamera("Kamera7", 5);
        break;
    case 67:
        // The end of the demo: the main loop ends after this frame.
        if (moFramework* framework = getFramework())
            framework->requestClose();
        break;
    default:
        break;
    }
}

void moDemoScene::setupLight() {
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
    if (node != nullptr && camera == nullptr && reportedNodes_.insert(std::string(name)).second)
        moTellUser("the scene's node \"" + std::string(name) + "\" is not a camera");
    return camera;
}

moPhysXScene* moDemoScene::physicsScene() {
    moPhysXManager* physics = moPhysXManager::existingInstance();
    moScene* scene = moScene::getCurrentScene();
    return physics != nullptr && scene != nullptr ? physics->findPhysicsScene(scene) : nullptr;
}

void moDemoScene::setEnabled(std::string_view nodeName, bool enabled) {
    if (moNode* node = requireNode(nodeName))
        node->setEnabled(enabled);
}

void moDemoScene::switchCamera(std::string_view camera, int lightCamera) {
    moScene* scene = moScene::getCurrentScene();
    if (moCamera* c = requireCamera(camera);
        c != nullptr && scene != nullptr && scene->getSchema() != nullptr)
        scene->getSchema()->setCamera(c);
    lightFrom(lightCamera);
}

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
        animated->getSetTimeCommand()->time = 0.0f;
        scene->addUpdateCommand(animated->getSetTimeCommand(), true);
        scene->addUpdateCommand(animated->getPlayOnceCommand(), true);
    }
}

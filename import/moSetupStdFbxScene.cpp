/*
 * Sets up a scene for a scene file: it joins camera, schema and culling, then queues the loader
 * and the scene itself as commands of the manager. The commands are members passed by address, so
 * this object must live as long as the manager uses them. The loader is given its file name and
 * scene before it is queued.
 */
#include "import/moSetupStdFbxScene.h"

#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysicsWorld.h"
#include "scene/moScene.h"

#include <cmath>

moSetupStdFbxScene::moSetupStdFbxScene() {
    camera_.setTransformation(&lookAt_);
}

void moSetupStdFbxScene::execute() {
    moScene* scene = sceneManager.manageObject(new moScene());
    scene_ = scene;
    scene->getRootNode()->addChild(&camera_);
    schema_.setPassLevel(0);
    scene->setSchema(&schema_);
    schema_.setCamera(&camera_);
    schema_.setCulling(&culling_);
    loader_.setFileName(fileName_);
    loader_.setScene(scene);
    moManager* manager = moManager::getInstance();
    manager->addCommand(&toolkitUpdater_, true);
    manager->addCommand(&loadingScreen_, true);
    manager->addCommand(&loader_, true);
    if (demoCommand_ != nullptr)
        scene->addUpdateCommand(demoCommand_, false);
    setupPhysics(scene);
    scene->addUpdateCommand(&schema_, false);
    scene->getRootNode()->getTransformation()->scheduleUpdate(scene, false);
    manager->addCommand(scene, true);
}

void moSetupStdFbxScene::setupPhysics(moScene* scene) {
    moSceneDesc sceneDesc;
    sceneDesc.gravity = {0.0f, -9.8f, 0.0f};
    moPhysXScene* physics = moPhysXManager::getInstance()->createPhysicsScene(sceneDesc, scene);
    // Without a physics scene the setup simply goes on, and no box is made.
    if (physics == nullptr)
        return;
    physics->getWorld()->setDefaultMaterial(0.5f, 0.5f, 0.5f);
    moActorDesc box;
    moShapeDesc shape;
    shape.type = moShapeType::box;
    shape.dimensions = {0.5f, 0.5f, 0.5f};
    box.shapes.push_back(shape);
    box.density = 10.0f;
    box.hasBody = true;
    // Tilts the box by -0.2 radians, about -11.5 degrees, around the x axis; c is about 0.98 and s
    // about -0.199.
    const float c = std::cos(-0.2f), s = std::sin(-0.2f);
    box.globalPose.m[1][1] = c;
    box.globalPose.m[1][2] = -s;
    box.globalPose.m[2][1] = s;
    box.globalPose.m[2][2] = c;
    box.globalPose.t = {0.0f, 33.5f, 0.0f};
    physics->createActor(box);
}

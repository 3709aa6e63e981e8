/*
 * Holds a scene's animations at one time and points the schema at a named camera, then queues
 * itself with the scene again.
 */
#include "app/moCmdDevView.h"

#include "render/moASchema.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moCmdDevView::execute() {
    if (scene_ != nullptr) {
        for (moATransformation* t : scene_->animatedTransformations) {
            if (auto* animated = dynamic_cast<moAnimatedTransformation*>(t)) {
                animated->time = seconds_;
                animated->playing = true;
                animated->scheduleUpdate(scene_, false);
            }
        }
        // Looked up on each run, so a camera added later is found; a node of another type fails
        // the cast.
        if (auto* camera = dynamic_cast<moCamera*>(scene_->findNode(camera_))) {
            if (schema_ != nullptr)
                schema_->setCamera(camera);
        }
    }
    scene_->addUpdateCommand(this, true);
}

bool moCmdDevView::cameraFound() const {
    return scene_ != nullptr && dynamic_cast<moCamera*>(scene_->findNode(camera_)) != nullptr;
}

/*
 * Draws the camera's visible nodes with one shared material in two steps: execute() queues the
 * material and adds the nodes that are not excluded, and executeQueue() later draws the batches
 * between beginTarget() and endTarget().
 */
#include "render/moSingleMaterialSchema.h"

#include "core/moFrameProfile.h"

#include "render/moAMaterial.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moSingleMaterialSchema::execute() {
    beginUpdate("moStandardSchema::execute - RenderPassLevel not set correctly!!!");
    if (material_ != nullptr) {
        queueMaterial(material_);
        if (camera_ != nullptr) {
            for (moARenderableNode* node : camera_->visibleNodes) {
                if (!isExcluded(node))
                    material_->addNode(node, passLevel_ + 100);
            }
        }
    }
    endUpdate();
    // At level 0 the pass adds itself to the scene's update commands again; skipRequeue_
    // suppresses this for a single execute() and is then reset.
    if (passLevel_ == 0) {
        if (skipRequeue_)
            skipRequeue_ = false;
        else
            moScene::getCurrentScene()->addUpdateCommand(this, true);
    }
}

void moSingleMaterialSchema::executeQueue() {
    const moFrameProfile::Scope section(typeid(*this), profileOwner_ != nullptr ? *profileOwner_
                                                       : material_ != nullptr   ? typeid(*material_)
                                                                                : typeid(void));
    moScene::getCurrentScene()->setSchema(this);
    beginTarget(false);
    drawBatches();
    endTarget(false);
}

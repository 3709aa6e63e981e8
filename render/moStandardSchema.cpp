/*
 * Sorts the camera's visible nodes by their own materials: each node that is not excluded and has
 * a material is added to it, and at level 0 the pass requeues itself with the scene.
 */
#include "render/moStandardSchema.h"

#include "core/moDebugLog.h"
#include "render/moAMaterial.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moStandardSchema::execute() {
    beginUpdate("moStandardSchema::execute - RenderPassLevel not set correctly!!!");
    if (camera_ != nullptr) {
        for (moARenderableNode* node : camera_->visibleNodes) {
            if (isExcluded(node))
                continue;
            moAMaterial* material = node->getMaterial();
            if (material == nullptr) {
                debugLog("moStandardSchema NO material applied to node!");
                continue;
            }
            // Several nodes can share a material, so the flag keeps it from being queued twice.
            if (!material->queued)
                queueMaterial(material);
            material->addNode(node, passLevel_ + 1);
        }
    }
    endUpdate();
    if (passLevel_ == 0)
        moScene::getCurrentScene()->addUpdateCommand(this, true);
}

/*
 * Walks the current scene's tree recursively and appends its renderable nodes to the camera's
 * visibleNodes. A list that already holds nodes stops the walk, so it must be emptied before it
 * can be filled again.
 */
#include "scene/moNoFrustumCulling.h"

#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moNoFrustumCulling::execute() {
    moScene* scene = moScene::getCurrentScene();
    if (camera_ == nullptr || scene == nullptr || !camera_->visibleNodes.empty())
        return; // already listed in this frame
    collectVisible(scene->getRootNode());
}

void moNoFrustumCulling::collectVisible(moNode* node) {
    if (!node->isEnabled())
        return;
    if (moIsKindOf<moARenderableNode>(node))
        camera_->visibleNodes.push_back(static_cast<moARenderableNode*>(node));
    for (moNode* child : node->getChildren())
        collectVisible(child);
}

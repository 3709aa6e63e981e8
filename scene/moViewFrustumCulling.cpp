/*
 * Filters a pass's node list in place by testing local bounds against the pass's view. A node
 * without a world matrix counts as visible, like one without bounds.
 */
#include "scene/moViewFrustumCulling.h"

#include "math/moMatrix.h"
#include "math/moViewBox.h"
#include "scene/moARenderableNode.h"

#include <algorithm>

bool moViewFrustumCulling::mayShow(const moARenderableNode& node,
                                   const dx::Matrix& viewProjection) {
    moViewBox box;
    const moMatrix* world = node.getWorldMatrix();
    if (world == nullptr || !node.getLocalBounds(box))
        return true;
    dx::Matrix toClip;
    // The product applies world first and viewProjection second, so the box can stay in local
    // coordinates.
    dx::matrixMultiply(&toClip, &world->matrix, &viewProjection);
    return moMayBeInView(box, toClip);
}

void moViewFrustumCulling::keepVisible(std::vector<moARenderableNode*>& nodes,
                                       const dx::Matrix& viewProjection) {
    std::erase_if(nodes, [&viewProjection](const moARenderableNode* node) {
        return !mayShow(*node, viewProjection);
    });
}

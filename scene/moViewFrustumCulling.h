#pragma once

#include "scene/moNoFrustumCulling.h"

// Lists the enabled renderable nodes as moNoFrustumCulling does, and when a
// pass draws, leaves out every node whose bounds lie wholly outside the
// pass's view. A node that cannot give its bounds is always drawn.
class moViewFrustumCulling : public moNoFrustumCulling {
    MO_REGISTERED_CLASS(moViewFrustumCulling, moNoFrustumCulling)

public:
    moViewFrustumCulling() = default;
    ~moViewFrustumCulling() override = default;

    void keepVisible(std::vector<moARenderableNode*>& nodes,
                     const dx::Matrix& viewProjection) override;
    // Whether any of the node may show in the view.
    static bool mayShow(const moARenderableNode& node, const dx::Matrix& viewProjection);
};

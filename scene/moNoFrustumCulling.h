#pragma once

#include "scene/moAFrustumCulling.h"

class moNode;

// Lists every enabled renderable node of the current scene for the camera,
// in depth-first pre-order, once per camera per frame; a disabled node hides
// its whole subtree. No view-frustum test.
class moNoFrustumCulling : public moAFrustumCulling {
    MO_REGISTERED_CLASS(moNoFrustumCulling, moAFrustumCulling)

public:
    moNoFrustumCulling() = default;
    ~moNoFrustumCulling() override = default;

    void execute() override;

private:
    void collectVisible(moNode* node);
};

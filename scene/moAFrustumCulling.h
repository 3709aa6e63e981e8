#pragma once

#include "core/moACommand.h"
#include "math/dxmath.h"

#include <vector>

class moCamera;
class moARenderableNode;

// Decides which renderable nodes a camera sees in a frame (its visible list).
class moAFrustumCulling : public moACommand {
    MO_REGISTERED_CLASS(moAFrustumCulling, moACommand)

public:
    moAFrustumCulling() = default;
    ~moAFrustumCulling() override = default;

    void setCamera(moCamera* camera) { camera_ = camera; }
    moCamera* getCamera() const { return camera_; }

    // Just before a pass draws: removes from one of its node lists the nodes
    // that cannot show in the pass's view (its view-projection, set up for
    // the draw, and the nodes' matrices of this very moment). Keeps them all
    // unless a culling class knows better.
    virtual void keepVisible(std::vector<moARenderableNode*>& nodes,
                             const dx::Matrix& viewProjection) {
        (void)nodes;
        (void)viewProjection;
    }

protected:
    moCamera* camera_ = nullptr;
};

#pragma once

#include "core/moACommand.h"

class moCamera;
class moAFrustumCulling;

// A render schema: one pass over the scene's renderable nodes with a camera
// and a culling command, drawing them in batches per material.
class moASchema : public moACommand {
    MO_REGISTERED_CLASS(moASchema, moACommand)

public:
    moASchema() = default;
    ~moASchema() override = default;

    void setCamera(moCamera* camera) { camera_ = camera; }
    moCamera* getCamera() const { return camera_; }
    virtual void setCulling(moAFrustumCulling* culling) { culling_ = culling; }
    moAFrustumCulling* getCulling() const { return culling_; }

protected:
    moCamera* camera_ = nullptr;
    moAFrustumCulling* culling_ = nullptr;
};

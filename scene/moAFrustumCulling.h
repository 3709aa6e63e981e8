#pragma once

#include "core/moACommand.h"

class moCamera;

// Decides which renderable nodes a camera sees in a frame (its visible list).
class moAFrustumCulling : public moACommand {
    MO_REGISTERED_CLASS(moAFrustumCulling, moACommand)

public:
    moAFrustumCulling() = default;
    ~moAFrustumCulling() override = default;

    void setCamera(moCamera* camera) { camera_ = camera; }
    moCamera* getCamera() const { return camera_; }

protected:
    moCamera* camera_ = nullptr;
};

#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "math/moMatrix.h"
#include "render/device/moDeviceTypes.h"
#include "scene/moNode.h"

#include <vector>

class moCamera;
class moARenderableNode;

// Runs the target camera's setup.
class moCmdSetupCamera : public moACommand {
public:
    explicit moCmdSetupCamera(moCamera* target) : target_(target) {}
    void execute() override;

private:
    moCamera* target_;
};

// A node that supplies a render pass's matrices: the view from its
// transformation, a fixed left-handed perspective projection, and the list of
// nodes culling found visible for it this frame (emptied at EV_FRAME_END).
class moCamera : public moIManagerListener, public moNode {
    MO_REGISTERED_CLASS(moCamera, moNode)

public:
    moCamera();
    ~moCamera() override;

    // Identity device transforms, view-projection = view x projection, the
    // fixed-function material, counter-clockwise culling.
    void setup();
    moMatrix* getViewMatrix();
    moMatrix* getProjectionMatrix() { return &projection_; }
    void setProjectionMatrix(const moMatrix& m) { projection_.matrix = m.matrix; }
    moMatrix* getViewProjectionMatrix() { return &viewProjection_; }
    float getNear() const { return near_; }
    float getFar() const { return far_; }
    moCmdSetupCamera* getSetupCommand() { return &setupCommand_; }

    void handleEvent(moManagerEvent* event) override;

    float fieldOfView = 1.0471976f;
    float aspectRatio = 1.3333334f;
    std::vector<moARenderableNode*> visibleNodes;

private:
    moCmdSetupCamera setupCommand_{this};
    float near_ = 0.1f;
    float far_ = 500.0f;
    moMatrix projection_;
    moMatrix viewProjection_;
    D3DMATERIAL9 material_{};
};

#pragma once

#include "core/moACommand.h"

#include <string>

class moScene;

// A development view: every frame, shows the scene through the named camera
// with every animation held at one time (seconds), so a screenshot shows
// what that camera sees then. Does nothing until the scene holds the camera.
class moCmdDevView : public moACommand {
public:
    moCmdDevView(moScene* scene, std::string camera, float seconds)
        : scene_(scene), camera_(std::move(camera)), seconds_(seconds) {}

    void execute() override;
    // Whether the scene holds a camera of the name asked for.
    bool cameraFound() const;

private:
    moScene* scene_;
    std::string camera_;
    float seconds_;
};

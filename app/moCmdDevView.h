#pragma once

#include "core/moACommand.h"

#include <string>

class moASchema;
class moScene;

// A development view: every frame, shows the scene through the named camera
// with every animation held at one time (seconds), so a screenshot shows
// what that camera sees then. Does nothing until the scene holds the camera.
class moCmdDevView : public moACommand {
public:
    // `schema` is the scene's main pass (passes that draw later become the
    // scene's current schema while they draw).
    moCmdDevView(moScene* scene, moASchema* schema, std::string camera, float seconds)
        : scene_(scene), schema_(schema), camera_(std::move(camera)), seconds_(seconds) {}

    void execute() override;
    // Whether the scene holds a camera of the name asked for.
    bool cameraFound() const;

private:
    moScene* scene_;
    moASchema* schema_;
    std::string camera_;
    float seconds_;
};

#pragma once

#include "core/moACommand.h"
#include "render/moShaderPair.h"

class moTexture;
class moMesh;

// Covers the window with the loading image while the scene loads, then
// fades it out over two seconds. Draws with its own device calls.
class moDrawLoadingScreen : public moACommand {
    MO_REGISTERED_CLASS(moDrawLoadingScreen, moACommand)

public:
    moDrawLoadingScreen() = default;
    ~moDrawLoadingScreen() override = default;

    void execute() override;

    float getAlpha() const { return alpha_; }
    int getFrameCounter() const { return frameCounter_; }
    float getTime() const { return time_; }

private:
    void initialize();

    moTexture* texture_ = nullptr;
    moMesh* quad_ = nullptr;
    float time_ = 0.0f;
    float duration_ = 2.0f;
    int frameCounter_ = 0;
    float alpha_ = 1.0f;
    moShaderPair shaders_;
};

#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "math/moVec4.h"
#include "render/moOverlayPass.h"

class moConstantTable;
class moDeviceShader;
class moMesh;

// Lays one colour over the finished frame with an opacity that rises over
// `duration` seconds (positive) or falls over its absolute value (negative).
// The opacity is never reset: each fade starts where the last one ended. A
// fade-out ends the command in the frame its opacity reaches 0 (that frame
// still draws with the opacity it had). Runs from the post-effect queue.
class moFade : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moFade, moACommand)

public:
    moFade();
    ~moFade() override;
    moFade(const moFade&) = delete;
    moFade& operator=(const moFade&) = delete;

    void handleEvent(moManagerEvent* event) override;
    void execute() override;

    // Red, green and blue; the fourth component is the opacity of each draw.
    void setColor(float red, float green, float blue);
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }
    bool isRunning() const { return running_; }
    float getOpacity() const { return opacity_; }
    const moVec4& getColor() const { return colour_; }

private:
    bool running_ = false;
    bool initialised_ = false;
    moVec4 colour_{1.0f, 1.0f, 1.0f, 1.0f};
    float duration_ = 1.0f;
    float opacity_ = 0.0f;
    moMesh* quad_ = nullptr;
    moShaderPair shaders_;
};

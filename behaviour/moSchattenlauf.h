#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "render/moOverlayPass.h"

class moAMaterial;
class moConstantTable;
class moDeviceShader;
class moDeviceSurface;
class moMatrix;
class moMesh;
class moNode;
class moTexture;

// The title effect: draws dark noise and, over it, the title image into the
// height map of the wall "parallaxwand", so that the wall's parallax relief
// shows the title. The title slides from wholly left (time 0) through the
// middle (10 s) to wholly right (20 s); time advances only in frames the
// command runs. Runs from the update queue; re-adds itself while
// `keepRunning` is set.
class moSchattenlauf : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moSchattenlauf, moACommand)

public:
    moSchattenlauf();
    ~moSchattenlauf() override;
    moSchattenlauf(const moSchattenlauf&) = delete;
    moSchattenlauf& operator=(const moSchattenlauf&) = delete;

    void handleEvent(moManagerEvent* event) override;
    void execute() override;

    bool keepRunning = false;

    float getTime() const { return time_; }
    bool isInitialised() const { return initialised_; }
    moDeviceSurface* getTargetSurface() const { return target_; }

private:
    bool initialised_ = false;
    moMesh* titleQuad_ = nullptr;
    moMesh* noiseQuad_ = nullptr;
    moTexture* noise_ = nullptr;
    moTexture* title_ = nullptr;
    moMatrix* transform_ = nullptr;
    moShaderPair shaders_;
    moNode* wall_ = nullptr;
    moAMaterial* wallMaterial_ = nullptr;
    moDeviceSurface* target_ = nullptr;
    float time_ = 0.0f;
};

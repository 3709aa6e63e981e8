#pragma once

#include "behaviour/moDrawLoadingScreen.h"
#include "core/moACommand.h"
#include "core/moCmdUpdateToolkit.h"
#include "import/moCmdLoadFBXScene.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moViewFrustumCulling.h"

#include <string>

class moScene;

// Builds the standard scene once, in the first frame: a scene with a camera
// on a look-at transformation and a standard schema, the scene loader and the
// loading screen for the next frame, the toolkit update, the demo command,
// and a physics scene with one falling box.
class moSetupStdFbxScene : public moACommand {
    MO_REGISTERED_CLASS(moSetupStdFbxScene, moACommand)

public:
    moSetupStdFbxScene();
    ~moSetupStdFbxScene() override = default;

    void setFileName(const std::string& name) { fileName_ = name; }
    void setDemoCommand(moACommand* command) { demoCommand_ = command; }
    void execute() override;

    moScene* getScene() const { return scene_; }
    // The scene's main pass (through the scene camera, into the screen).
    moStandardSchema* getSchema() { return &schema_; }
    moCamera* getCamera() { return &camera_; }
    moLookAtTransformation* getLookAt() { return &lookAt_; }
    moDrawLoadingScreen* getLoadingScreen() { return &loadingScreen_; }

private:
    void setupPhysics(moScene* scene);

    std::string fileName_;
    moACommand* demoCommand_ = nullptr;
    moCmdUpdateToolkit toolkitUpdater_;
    moStandardSchema schema_;
    moCmdLoadFBXScene loader_;
    moCamera camera_;
    moViewFrustumCulling culling_;
    moLookAtTransformation lookAt_;
    moDrawLoadingScreen loadingScreen_;
    moScene* scene_ = nullptr;
};

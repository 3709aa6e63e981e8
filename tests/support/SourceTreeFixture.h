#pragma once

#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <filesystem>

// A device test run from the source tree (where effects/ and media/ are),
// hosted by a recording framework, with a current scene; the process-wide
// stores are given back after each test.
class SourceTreeFixture : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(MORROWLIGHT_SOURCE_DIR);
        runSceneFrame(scene);
    }
    void TearDown() override {
        releaseManagedObjects();
        std::filesystem::current_path(previous_);
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }

    RecordingFramework framework;
    moScene scene;

private:
    std::filesystem::path previous_;
};

#pragma once

#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"

#include <filesystem>

// For tests that make their own picture (PictureRig) from the source tree's
// effects and media: a recording framework hosts the rig's device, and the
// process-wide stores are given back after each test.
class SourcePictureFixture : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        setFramework(&framework);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(MORROWLIGHT_SOURCE_DIR);
    }
    void TearDown() override {
        releaseManagedObjects();
        std::filesystem::current_path(previous_);
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }

    RecordingFramework framework;

private:
    std::filesystem::path previous_;
};

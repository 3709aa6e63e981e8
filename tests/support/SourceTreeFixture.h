#pragma once

#include "scene/moScene.h"
#include "support/SceneFrames.h"
#include "support/SourcePictureFixture.h"

// A device test run from the source tree (where effects/ and media/ are),
// hosted by a recording framework with the fixture's device, with a current
// scene; the process-wide stores are given back after each test.
class SourceTreeFixture : public SourcePictureFixture {
protected:
    void SetUp() override {
        SourcePictureFixture::SetUp();
        framework.device = device.get();
        runSceneFrame(scene);
    }

    moScene scene;
};

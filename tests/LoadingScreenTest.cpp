// The loading screen's timing and the standard set-up's frame order.
#include "behaviour/moDrawLoadingScreen.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "import/moSetupStdFbxScene.h"
#include "physics/moPhysXManager.h"
#include "render/moShaderFactory.h"
#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingCommand.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The second test counts a log line equal to this string as one draw of the loading screen, so its
// length must match what the screen logs.
const std::string asterisks(56, '*');

class LoadingScreenTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        currentDevice = device.get();
        previous = fs::current_path();
        // The working directory belongs to the whole process, so the old one is saved first and
        // TearDown puts it back for later tests.
        fs::current_path(MORROWLIGHT_SOURCE_DIR); // effects/
        savedFrameTime = frameTime;
    }
    void TearDown() override {
        frameTime = savedFrameTime;
        // Commands queued by a test live on that test's stack and are already gone here. The queue
        // is emptied so that no later update reaches them.
        moManager::getInstance()->getMainQueue().clearCurrent();
        releaseManagedObjects();
        fs::current_path(previous);
        currentDevice = nullptr;
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }

    RecordingFramework framework;
    fs::path previous;
    float savedFrameTime = 0.0f;
};

} // namespace

TEST_F(LoadingScreenTest, OpaqueForFourDrawsThenFadesOutOverTwoSeconds) {
    moDrawLoadingScreen screen;
    std::vector<std::string> trace;
    std::vector<float> alphas;
    RecordingCommand work("work", trace);
    work.action = [&] {
        trace.push_back("screen ran " + std::to_string(screen.getFrameCounter()));
    };
    moManager* manager = moManager::getInstance();
    manager->addCommand(&screen, false);
    // Both commands join the current frame behind each other, so the work sees a counter of 1,
    // left by the screen's first draw.
    manager->addCommand(&work, false);
    frameTime = 0.5f;
    manager->update();
    // The first draw ran before the work, then again after it, at priority 10.
    EXPECT_EQ(trace, (std::vector<std::string>{"work", "screen ran 1"}));
    EXPECT_EQ(screen.getFrameCounter(), 2);
    EXPECT_EQ(screen.getPriority(), 10);
    alphas.push_back(screen.getAlpha());
    for (int frame = 0; frame < 10; ++frame) {
        const int before = screen.getFrameCounter();
        manager->update();
        // Once the screen has finished, further updates leave the counter alone and add no sample.
        // Ten updates are more than the five that still draw.
        if (screen.getFrameCounter() != before)
            alphas.push_back(screen.getAlpha());
    }
    // Draws 1…3 (draw 0 shares the first frame) are opaque; then 0.5 s per
    // frame of a 2 s fade; the last
    // draw is still visible and then the screen is gone.
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f}));
    // Two draws in the first update plus five in the loop make seven.
    EXPECT_EQ(screen.getFrameCounter(), 7);
    EXPECT_FLOAT_EQ(screen.getTime(), 2.0f);
}

TEST_F(LoadingScreenTest, SetUpRunsAloneThenScreenLoaderScreenInTheSecondFrame) {
    moSetupStdFbxScene setup;
    // The file need not exist, because the test only looks for the loader's log line and its place
    // in the order.
    setup.setFileName("no/such/scene.fbx");
    moManager* manager = moManager::getInstance();
    manager->addCommand(&setup, false);
    LogCapture log;
    manager->update(); // the set-up alone
    ASSERT_NE(setup.getScene(), nullptr);
    EXPECT_EQ(setup.getLoadingScreen()->getFrameCounter(), 0);
    EXPECT_EQ(log.count(asterisks), 0);
    testing::internal::CaptureStdout();
    manager->update();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> order;
    for (const std::string& line : log.lines) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line == asterisks || line.rfind("FBX ", 0) == 0)
            order.push_back(line == asterisks ? "screen" : "loader");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"screen", "loader", "screen"}));
    EXPECT_EQ(moScene::getCurrentScene(), setup.getScene());
    // The queue is emptied while the set-up is still alive, and before the physics manager is
    // deleted.
    manager->getMainQueue().clearCurrent();
    delete moPhysXManager::existingInstance(); // goes with the test, not at shutdown
}

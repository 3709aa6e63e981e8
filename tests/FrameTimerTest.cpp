#include "core/moCmdUpdateToolkit.h"
#include "core/moFrameTimer.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moPerformanceCounter.h"
#include "demo/moDemoClock.h"

#include <gtest/gtest.h>

namespace {

// A counter at 1 MHz that the test moves by hand.
std::uint64_t fakeNow = 0;
std::uint64_t fakeCount() {
    return fakeNow;
}
std::uint64_t fakeFrequency() {
    return 1000000;
}

struct FrameTimerTest : testing::Test {
    void SetUp() override {
        fakeNow = 5000000;
        setPerformanceCounter({fakeCount, fakeFrequency});
        resetFrameTimer();
        setFixedFrameTime(0.0f);
    }
    void TearDown() override {
        setPerformanceCounter({nullptr, nullptr});
        resetFrameTimer();
        setFixedFrameTime(0.0f);
    }
};

struct FakeFramework : moFramework {
    moDevice* getDevice() override { return reinterpret_cast<moDevice*>(this); }
    void requestClose() override {}
    void showMessageBox(std::string_view, std::string_view) override {}
};

} // namespace

TEST_F(FrameTimerTest, FirstCallIsZeroThenElapsedSeconds) {
    EXPECT_EQ(readFrameTimer(), 0.0f);
    EXPECT_EQ(readFrameTimer(), 0.0f); // no time passed
    fakeNow += 20000;                  // 20 ms
    EXPECT_FLOAT_EQ(readFrameTimer(), 0.02f);
    fakeNow += 1000000 / 60;
    EXPECT_FLOAT_EQ(readFrameTimer(), 16666.0f / 1000000.0f);
}

TEST_F(FrameTimerTest, FixedFrameTimeReplacesTheMeasurement) {
    setFixedFrameTime(0.04f);
    EXPECT_EQ(readFrameTimer(), 0.0f);
    fakeNow += 123456;
    EXPECT_EQ(readFrameTimer(), 0.04f);
    EXPECT_EQ(readFrameTimer(), 0.04f);
    setFixedFrameTime(0.0f);
    fakeNow += 10000;
    EXPECT_FLOAT_EQ(readFrameTimer(), 0.01f);
}

TEST_F(FrameTimerTest, UpdateToolkitRefreshesTheValuesEveryFrame) {
    FakeFramework framework;
    EXPECT_EQ(currentDevice, nullptr); // before the first run
    setFramework(&framework);
    moCmdUpdateToolkit toolkit;
    moManager* manager = moManager::getInstance();
    manager->addCommand(&toolkit, true);
    manager->update(); // the toolkit waits for the next frame
    EXPECT_EQ(currentDevice, nullptr);
    manager->update();
    EXPECT_EQ(frameTime, 0.0f);
    EXPECT_EQ(currentDevice, framework.getDevice());
    fakeNow += 25000;
    manager->update();
    EXPECT_FLOAT_EQ(frameTime, 0.025f);
    fakeNow += 5000;
    manager->update(); // still in the queue
    EXPECT_FLOAT_EQ(frameTime, 0.005f);
    // Drain it so that later tests start with an empty main queue.
    manager->getMainQueue().swapQueues();
    manager->getMainQueue().clearCurrent();
    setFramework(nullptr);
    currentDevice = nullptr;
    frameTime = 0.0f;
}

TEST_F(FrameTimerTest, AWholeRunAtTheDisplaysRateKeepsTheDemoClockWithTheMusic) {
    // Frames paced by a display (vsync): the timer answers the counter's
    // time between them, and the demo clock summed from those answers is
    // within a millisecond of the time that passed (the music's position)
    // after the whole 257 s, at every usual rate.
    for (const double hz : {59.94, 60.0, 75.0, 144.0}) {
        SCOPED_TRACE(hz);
        resetFrameTimer();
        fakeNow = 5000000;
        readFrameTimer();
        moDemoClock clock;
        clock.start(0.0f);
        const std::uint64_t begin = fakeNow;
        const auto frames = static_cast<long long>(257.0 * hz);
        for (long long i = 1; i <= frames; ++i) {
            // The display's frames at whole microseconds of the counter.
            fakeNow = begin + static_cast<std::uint64_t>(static_cast<double>(i) * 1e6 / hz);
            clock.advance(readFrameTimer());
        }
        const double passed = static_cast<double>(fakeNow - begin) / 1e6;
        EXPECT_NEAR(clock.now(), passed, 0.001);
    }
}

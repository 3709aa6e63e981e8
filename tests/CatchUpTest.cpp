#include "app/moCatchUp.h"
#include "core/moFrameTimer.h"

#include <gtest/gtest.h>

namespace {

struct CatchUpTest : testing::Test {
    void TearDown() override { setFixedFrameTime(0.0f); }
};

} // namespace

TEST_F(CatchUpTest, DrawsOnlyTheLastFramesBeforeTheTargetAndEndsPastIt) {
    setFixedFrameTime(0.1f);
    moCatchUp catchUp(nullptr);
    catchUp.begin(0, 2.0, moCatchUp::startStep); // 20 frames ahead
    EXPECT_TRUE(catchUp.active());
    long long frames = 0;
    int drawn = 0;
    while (catchUp.active() && frames < 100) {
        drawn += catchUp.draws(frames) ? 1 : 0;
        ++frames;
        catchUp.afterFrame(frames, true, 0.1f * static_cast<float>(frames), nullptr);
    }
    // Frames 1..20 are caught up, 21 is the first shown; of those run
    // while catching up, 19, 20 (caught up) and 21 (shown) draw.
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(drawn, 3);
    EXPECT_TRUE(catchUp.draws(frames));
    EXPECT_EQ(getFixedFrameTime(), 0.1f); // the run's own step stays
}

TEST_F(CatchUpTest, ARealTimeJumpRunsAtThePaceFramesWereShownAt) {
    moCatchUp catchUp(nullptr);
    // Frames shown 0.05 s apart in real time.
    long long frames = 0;
    for (int i = 0; i < 100; ++i) {
        ++frames;
        catchUp.afterFrame(frames, true, 0.05f * static_cast<float>(frames), nullptr);
    }
    catchUp.jump(frames, 10.0);
    EXPECT_NEAR(getFixedFrameTime(), 0.05f, 0.001f);
    long long caughtUp = 0;
    while (catchUp.active() && caughtUp < 1000) {
        ++frames;
        ++caughtUp;
        catchUp.afterFrame(frames, true, 0.0f, nullptr);
    }
    EXPECT_NEAR(static_cast<double>(caughtUp), 201.0, 1.0); // 10 s at 0.05 s, then the first shown
    EXPECT_EQ(getFixedFrameTime(), 0.0f);                   // real time again
    // A machine slower than 10 frames a second jumps at 0.1 s a step.
    moCatchUp slow(nullptr);
    for (int i = 1; i <= 100; ++i)
        slow.afterFrame(i, true, 0.5f * static_cast<float>(i), nullptr);
    slow.jump(100, 10.0);
    EXPECT_EQ(getFixedFrameTime(), moCatchUp::largestStep);
}

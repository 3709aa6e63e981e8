// The player's keys: pause (sound and frame clock stand still) and jumps.
#include "app/moPlayerControls.h"
#include "audio/moAudioClip.h"
#include "audio/moMixer.h"
#include "core/moFrameTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

TEST(PlayerControls, PauseHoldsTheSoundAndTheFrameClock) {
    // A clip of a rising ramp, so that where it stands can be read off.
    auto clip = std::make_shared<moAudioClip>();
    for (int i = 0; i < 4000; ++i)
        clip->samples.insert(clip->samples.end(), {i / 4000.0f, i / 4000.0f});
    moMixer mixer, uninterrupted;
    mixer.play(clip);
    uninterrupted.play(clip);
    moPlayerControls controls;
    controls.setMixer(&mixer);
    std::vector<float> a(2000), b(2000);

    setFixedFrameTime(0.0f);
    resetFrameTimer();
    readFrameTimer();
    mixer.mix(a.data(), 500);
    uninterrupted.mix(b.data(), 500);
    ASSERT_TRUE(controls.onKey(0x50)); // P
    EXPECT_TRUE(controls.paused());
    mixer.mix(a.data(), 1000);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 0.0f; }))
        << "silence while paused";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(controls.onKey(0x50));
    EXPECT_FALSE(controls.paused());
    // The frame after the pause lasts from the resume, not from before it.
    EXPECT_LT(readFrameTimer(), 0.1f);
    // The sound goes on where it stood.
    mixer.mix(a.data(), 1000);
    uninterrupted.mix(b.data(), 1000);
    EXPECT_EQ(a, b);
}

TEST(PlayerControls, ArrowsAskForJumpsOnce) {
    moPlayerControls controls;
    EXPECT_EQ(controls.takeJump(), 0.0f);
    EXPECT_TRUE(controls.onKey(0x27)); // Right
    EXPECT_EQ(controls.takeJump(), 10.0f);
    EXPECT_EQ(controls.takeJump(), 0.0f);
    EXPECT_TRUE(controls.onKey(0x25)); // Left
    EXPECT_EQ(controls.takeJump(), -10.0f);
    EXPECT_FALSE(controls.onKey(0x41)); // A: not a player key
    EXPECT_FALSE(controls.paused());
}

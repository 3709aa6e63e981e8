/*
 * Checks the command-line parser by feeding it argument lists and reading back either the filled
 * moOptions or the error text. One test covers lists that must be accepted, including the settings
 * that a single option implies for others. The other runs a table of lists that must be refused
 * and looks at the message of each. Every list goes through one helper into a fresh moOptions, so
 * no setting carries over from an earlier list.
 */
#include "app/moOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the list by value because it is changed here: slot 0 has to hold a program name, as in
// argv. For {"--frames", "3"} the parser gets a count of 3 and meets the first option at index 1.
bool parse(std::vector<const char*> args, moOptions& options, std::string& error) {
    args.insert(args.begin(), "morrowlight");
    return parseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

} // namespace

TEST(Options, AcceptsEveryRunMode) {
    moOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--frames", "3", "--fixed-frame-time", "0.04", "--size",
                       "160x90", "--fullscreen", "--log", "--gl-debug", "--seed", "4294967295"},
                      o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 3);
    EXPECT_FLOAT_EQ(o.fixedFrameTime, 0.04f);
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.height, 90);
    EXPECT_EQ(o.fullscreen, true);
    EXPECT_TRUE(o.log);
    EXPECT_TRUE(o.glDebug);
    // 2^32 - 1 is the largest seed accepted; the reject table holds 4294967296, so both sides of
    // the limit are pinned.
    EXPECT_EQ(o.seed, 4294967295u);

    moOptions defaults;
    ASSERT_TRUE(parse({}, defaults, error));
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.frames, 0);
    // Three states: unset here, true after --fullscreen, false after --windowed. A caller can so
    // tell "not asked for" from an explicit choice.
    EXPECT_FALSE(defaults.fullscreen.has_value());
#ifndef NDEBUG
    EXPECT_TRUE(defaults.glDebug); // debug builds always count GL errors
#endif

    moOptions shots;
    ASSERT_TRUE(
        parse({"--screenshot-at", "0,10.25,257", "--screenshot", "out/demo.png"}, shots, error))
        << error;
    // Exact comparison works because 0, 10.25 and 257 all have exact float values.
    EXPECT_EQ(shots.screenshotTimes, (std::vector<float>{0.0f, 10.25f, 257.0f}));
    // The time goes in front of the extension, with four whole digits and three decimals: 10.25
    // becomes 0010.250.
    EXPECT_EQ(screenshotPathAt(shots.screenshot, 10.25f), "out/demo-0010.250.png");
    // The dot in the directory name is not taken for an extension, so .png is appended at the end.
    EXPECT_EQ(screenshotPathAt("a.b/shot", 3.0f), "a.b/shot-0003.000.png");

    // A capture and a benchmark play headless at their fixed step.
    moOptions capture;
    ASSERT_TRUE(parse({"--capture", "demo.mp4", "--capture-fps", "25"}, capture, error)) << error;
    EXPECT_TRUE(capture.headless);
    // 1/25 s, derived from --capture-fps; no --fixed-frame-time was passed.
    EXPECT_FLOAT_EQ(capture.fixedFrameTime, 0.04f);
    moOptions bench;
    ASSERT_TRUE(parse({"--benchmark", "--start", "10", "--end", "20.5"}, bench, error)) << error;
    EXPECT_TRUE(bench.headless && bench.profilePasses);
    EXPECT_FLOAT_EQ(bench.fixedFrameTime, 1.0f / 60.0f);
    // No --seed was passed: the benchmark itself brings a fixed seed.
    EXPECT_EQ(bench.seed, 1u);
    EXPECT_EQ(bench.start, 10.0f);
    EXPECT_EQ(bench.end, 20.5f);

    moOptions last;
    ASSERT_TRUE(parse({"--fullscreen", "--windowed", "--help"}, last, error));
    // The later of two contradicting options wins.
    EXPECT_EQ(last.fullscreen, false);
    EXPECT_TRUE(last.help);
}

TEST(Options, RejectsWithOneLineNamingTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // Numbers must use up the whole text ("3x" fails) and stay in range. Screenshot times must
    // ascend without gaps, hence "5,3" and "1,,2". The last rows check options against each other:
    // 1.01 s at 30 frames per second is frame 30.3, so no captured frame starts there.
    const Case cases[] = {
        {{"--bogus"}, "--bogus: unknown option"},
        {{"-x"}, "-x: unknown option"},
        {{"--frames"}, "--frames: missing value"},
        {{"--frames", "0"}, "--frames: bad value '0'"},
        {{"--frames", "-3"}, "--frames: bad value '-3'"},
        {{"--frames", "3x"}, "--frames: bad value '3x'"},
        {{"--frames", "99999999999999999999"}, "--frames: bad value"},
        {{"--fixed-frame-time", "0"}, "--fixed-frame-time: bad value '0'"},
        {{"--fixed-frame-time", "nan"}, "--fixed-frame-time: bad value 'nan'"},
        {{"--fixed-frame-time", "inf"}, "--fixed-frame-time: bad value"},
        {{"--fixed-frame-time", "-0.1"}, "--fixed-frame-time: bad value"},
        {{"--size", "160"}, "--size: bad value '160'"},
        {{"--size", "0x90"}, "--size: bad value '0x90'"},
        {{"--size", "x90"}, "--size: bad value"},
        {{"--size", "160x"}, "--size: bad value"},
        {{"--size", "20000x90"}, "--size: bad value"},
        {{"--size", "160x-90"}, "--size: bad value"},
        {{"--seed"}, "--seed: missing value"},
        {{"--seed", "-1"}, "--seed: bad value '-1'"},
        {{"--seed", "4294967296"}, "--seed: bad value"},
        {{"--screenshot", "a.png", "--screenshot-at", "5,3"}, "--screenshot-at: bad value '5,3'"},
        {{"--screenshot", "a.png", "--screenshot-at", "1,,2"}, "--screenshot-at: bad value"},
        {{"--screenshot", "a.png", "--screenshot-at", "1,"}, "--screenshot-at: bad value"},
        {{"--screenshot", "a.png", "--screenshot-at", "-1"}, "--screenshot-at: bad value"},
        {{"--screenshot", "a.png", "--screenshot-at", "nan"}, "--screenshot-at: bad value"},
        {{"--screenshot-at", "3"}, "--screenshot-at: needs --screenshot"},
        {{"--start", "-2"}, "--start: bad value '-2'"},
        {{"--start", "2", "--end", "1"}, "--end: must come after --start"},
        {{"--end", "x"}, "--end: bad value 'x'"},
        {{"--capture-fps", "0"}, "--capture-fps: bad value '0'"},
        {{"--capture-fps", "500"}, "--capture-fps: bad value '500'"},
        {{"--capture"}, "--capture: missing value"},
        {{"--benchmark-json"}, "--benchmark-json: missing value"},
        {{"--profile-passes"}, "--profile-passes: needs --profile"},
        {{"--data"}, "--data: missing value"},
        {{"--loop", "--benchmark"}, "--loop: not with --benchmark"},
        {{"--capture", "a.mkv", "--capture-fps", "30", "--start", "1.01"},
         "--start 1.01: not on a frame of the capture (a multiple of 1/30 s)"},
        {{"--capture", "a.mkv", "--end", "2.005"}, "--end 2.005: not on a frame"},
    };
    for (const Case& c : cases) {
        moOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.mentions;
        // A substring is enough, so rows can quote just the start of a longer message.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

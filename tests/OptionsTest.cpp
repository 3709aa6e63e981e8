#include "app/moOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
    EXPECT_EQ(o.seed, 4294967295u);

    moOptions defaults;
    ASSERT_TRUE(parse({}, defaults, error));
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.frames, 0);
    EXPECT_FALSE(defaults.fullscreen.has_value());
#ifndef NDEBUG
    EXPECT_TRUE(defaults.glDebug); // debug builds always count GL errors
#endif

    moOptions shots;
    ASSERT_TRUE(
        parse({"--screenshot-at", "0,10.25,257", "--screenshot", "out/demo.png"}, shots, error))
        << error;
    EXPECT_EQ(shots.screenshotTimes, (std::vector<float>{0.0f, 10.25f, 257.0f}));
    EXPECT_EQ(screenshotPathAt(shots.screenshot, 10.25f), "out/demo-0010.250.png");
    EXPECT_EQ(screenshotPathAt("a.b/shot", 3.0f), "a.b/shot-0003.000.png");

    moOptions last;
    ASSERT_TRUE(parse({"--fullscreen", "--windowed", "--help"}, last, error));
    EXPECT_EQ(last.fullscreen, false);
    EXPECT_TRUE(last.help);
}

TEST(Options, RejectsWithOneLineNamingTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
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
    };
    for (const Case& c : cases) {
        moOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

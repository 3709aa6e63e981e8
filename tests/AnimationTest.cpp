#include "core/moGlobals.h"
#include "core/moMemoryLedger.h"
#include "math/moAnimationCurve.h"
#include "scene/moAnimatedLookAtTransformation.h"
#include "scene/moAnimatedTransformation.h"
#include "support/LogCapture.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AnimationCurve, CatmullRomThroughTheKeys) {
    moAnimationCurve line;
    for (float k : {0.0f, 10.0f, 20.0f, 30.0f})
        line.addKey(k, k);
    EXPECT_FLOAT_EQ(line.evaluate(10), 10);
    EXPECT_FLOAT_EQ(line.evaluate(15), 15);
    EXPECT_FLOAT_EQ(line.evaluate(35), 30); // holds the last key
    EXPECT_FLOAT_EQ(line.evaluate(0), 0);

    moAnimationCurve single;
    single.addKey(0, 5);
    for (float t : {0.0f, 1.0f, 100.0f})
        EXPECT_FLOAT_EQ(single.evaluate(t), 5);

    moAnimationCurve empty;
    EXPECT_EQ(empty.evaluate(3), 0.0f);

    moAnimationCurve late;
    late.addKey(5, 7);
    late.addKey(10, 9);
    EXPECT_FLOAT_EQ(late.evaluate(1), 7); // before the first key: hold it

    LogCapture log;
    line.evaluate(15, true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"s= 0.500000, out.y = 15.000000"}));
}

TEST(AnimationCurve, AnglesUnwrapTheirKeysInPlace) {
    moAnimationCurve angle;
    angle.setAngle(true);
    angle.addKey(0, 170);
    angle.addKey(1, -170);
    angle.addKey(2, -160);
    EXPECT_FLOAT_EQ(angle.evaluate(0.5f), -180.625f);
    EXPECT_FLOAT_EQ(angle.getKey(0).value, -190.0f); // stays in the key
    EXPECT_FLOAT_EQ(angle.getKey(1).value, -170.0f);
}

namespace {

// A curve whose value is the frame number (evenly spaced keys on a line make
// Catmull-Rom linear between inner keys).
moAnimationCurve* frameCurve() {
    static moAnimationCurve curve;
    if (curve.getKeyCount() == 0) {
        for (int k = 0; k <= 200; ++k)
            curve.addKey(static_cast<float>(k), static_cast<float>(k));
    }
    return &curve;
}

struct AnimationFixture : testing::Test {
    void SetUp() override { frameTime = 0.0f; }
    void TearDown() override { frameTime = 0.0f; }
    moScene scene;
};

} // namespace

TEST_F(AnimationFixture, PlayedOnceStopsAtTheEndLoopingWraps) {
    struct Case {
        bool looping;
        float timeAfter;
        bool playingAfter;
    };
    // End frame 10 at 10 frames a second: the update at 1.05 s evaluates
    // f = 10.5 > 10; then the clock moves on to 1.15 s and wraps.
    for (const Case& c : {Case{false, 1.0f, false}, Case{true, 0.15f, true}}) {
        moAnimatedTransformation t;
        t.setEndFrame(10);
        t.setFrameRate(10);
        t.setCurve(moAnimatedTransformation::translateX, frameCurve());
        scene.addUpdateCommand(c.looping ? static_cast<moACommand*>(t.getPlayLoopCommand())
                                         : t.getPlayOnceCommand(),
                               false);
        runSceneFrame(scene); // playing from the next frame on
        t.time = 1.05f;
        frameTime = 0.1f;
        runSceneFrame(scene);
        EXPECT_NEAR(t.getLocalMatrix()->matrix.m[3][0], 10.5f, 1e-4f); // still shown
        EXPECT_NEAR(t.time, c.timeAfter, 1e-5f) << c.looping;
        EXPECT_EQ(t.playing, c.playingAfter);
        EXPECT_EQ(t.continuousUpdate, c.playingAfter);
        // Exactly at the end frame the plain transformation goes on.
        t.time = 1.0f;
        t.playing = true;
        frameTime = 0.0f;
        t.scheduleUpdate(&scene, false);
        runSceneFrame(scene);
        EXPECT_TRUE(t.playing);
        EXPECT_FLOAT_EQ(t.time, 1.0f);
    }
}

TEST_F(AnimationFixture, CommandsStartStopAndSetTheClock) {
    moAnimatedTransformation t;
    t.setEndFrame(100);
    t.setFrameRate(10);
    t.setCurve(moAnimatedTransformation::translateX, frameCurve());
    frameTime = 0.25f;
    scene.addUpdateCommand(t.getPlayOnceCommand(), false);
    runSceneFrame(scene);
    runSceneFrame(scene); // evaluates f = 0, then time 0.25
    runSceneFrame(scene);
    EXPECT_FLOAT_EQ(t.time, 0.5f);
    EXPECT_NEAR(t.getLocalMatrix()->matrix.m[3][0], 2.5f, 1e-5f);

    scene.addUpdateCommand(t.getStopCommand(), false);
    runSceneFrame(scene);
    EXPECT_FALSE(t.playing);
    const float stoppedAt = t.time;
    runSceneFrame(scene);
    EXPECT_EQ(t.time, stoppedAt);

    t.getSetTimeCommand()->time = 3.0f;
    scene.addUpdateCommand(t.getSetTimeCommand(), false);
    runSceneFrame(scene);
    runSceneFrame(scene); // the scheduled update does not evaluate while stopped
    EXPECT_EQ(t.time, 3.0f);
}

TEST_F(AnimationFixture, TwoUpdatesInOneFrameAdvanceTwice) {
    moNode parentNode, childNode;
    moStdTransformation parent;
    moAnimatedTransformation child;
    parentNode.setTransformation(&parent);
    childNode.setTransformation(&child);
    scene.getRootNode()->addChild(&parentNode);
    parentNode.addChild(&childNode);
    child.setEndFrame(1000);
    child.setFrameRate(10);
    scene.addUpdateCommand(child.getPlayLoopCommand(), false);
    runSceneFrame(scene);
    runSceneFrame(scene);
    frameTime = 0.1f;
    const float before = child.time;
    parent.scheduleUpdate(&scene, false); // and the child is continuous
    runSceneFrame(scene);
    EXPECT_NEAR(child.time - before, 0.2f, 1e-6f);
}

TEST_F(AnimationFixture, LookAtCameraFindsItsTargetAndWrapsAtTheEndFrame) {
    moNode cameraNode, targetNode, wrongNode;
    moAnimatedLookAtTransformation camera;
    moAnimatedTransformation target;
    moStdTransformation wrong;
    cameraNode.setTransformation(&camera);
    targetNode.setName("target");
    targetNode.setTransformation(&target);
    wrongNode.setName("wrong");
    wrongNode.setTransformation(&wrong);
    scene.getRootNode()->addChild(&cameraNode);
    scene.getRootNode()->addChild(&targetNode);
    scene.getRootNode()->addChild(&wrongNode);
    camera.setEndFrame(10);
    camera.setFrameRate(10);
    camera.setCurve(moAnimatedTransformation::translateZ, frameCurve()); // eye z = f
    runSceneFrame(scene); // the scene whose nodes are searched is the current one
    EXPECT_TRUE(camera.inverted);

    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c :
         {Case{"missing", "Camera has no TargetNode"}, Case{"wrong", "Camera Target is not OK"}}) {
        camera.setTargetName(c.name);
        camera.playing = true;
        LogCapture log;
        const dx::Matrix before = camera.getLocalMatrix()->matrix;
        EXPECT_FALSE(camera.updateLocal());
        EXPECT_FALSE(camera.updateLocal());
        EXPECT_EQ(log.count(c.message), 2) << c.name; // looked up on every update
        EXPECT_EQ(std::memcmp(&before, &camera.getLocalMatrix()->matrix, sizeof before), 0);
    }

    camera.setTargetName("target");
    camera.looping = false;
    camera.time = 1.0f; // f = 10 = end frame: equality counts here
    EXPECT_TRUE(camera.updateLocal());
    EXPECT_EQ(camera.getTargetNode(), &targetNode);
    EXPECT_FLOAT_EQ(camera.eye.z, 10.0f);
    EXPECT_FALSE(camera.playing);
    EXPECT_EQ(camera.time, 0.0f); // a played-once camera stops at 0

    camera.playing = true;
    camera.looping = true;
    camera.time = 1.0f;
    frameTime = 0.05f;
    EXPECT_TRUE(camera.updateLocal());
    EXPECT_TRUE(camera.playing);
    EXPECT_NEAR(camera.time, 0.05f, 1e-6f);
}

TEST(AnimationCurve, KeyAfterTheTimeIsTheFirstLaterOneInListOrder) {
    // Keys in time order (searched by bisection), with two keys at 1: at 1
    // the curve starts from the second of them; past the end it holds the last.
    moAnimationCurve ordered;
    for (auto [t, v] : {std::pair{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 30.0f}})
        ordered.addKey(t, v);
    EXPECT_EQ(ordered.evaluate(1.0f), 20.0f);
    EXPECT_EQ(ordered.evaluate(2.0f), 30.0f);
    EXPECT_EQ(ordered.evaluate(5.0f), 30.0f);
    // Keys out of order keep the walk from the first key: at 2 no key lies
    // later, so the last key in the list (time 1) holds.
    moAnimationCurve unordered;
    for (auto [t, v] : {std::pair{0.0f, 0.0f}, {2.0f, 20.0f}, {1.0f, 10.0f}})
        unordered.addKey(t, v);
    EXPECT_EQ(unordered.evaluate(2.0f), 10.0f);
    EXPECT_EQ(unordered.evaluate(0.0f), 0.0f);
}

TEST(AnimationCurve, KeysAreCountedInTheMemoryLedgerWhileTheCurveLives) {
    const long long before = moMemoryLedger::live(moMemoryLedger::animationKeys);
    {
        moAnimationCurve curve;
        curve.reserveKeys(100);
        for (int k = 0; k < 100; ++k)
            curve.addKey(static_cast<float>(k), 1.0f);
        // Room for exactly the keys reserved: 8 bytes each.
        EXPECT_EQ(moMemoryLedger::live(moMemoryLedger::animationKeys) - before, 800);
        curve.addKey(100.0f, 1.0f); // grows past the reserve
        EXPECT_GT(moMemoryLedger::live(moMemoryLedger::animationKeys) - before, 800);
        EXPECT_FLOAT_EQ(curve.evaluate(50.5f), 1.0f);
    }
    EXPECT_EQ(moMemoryLedger::live(moMemoryLedger::animationKeys), before);
}

/*
 * Checks three kinds of spline against hand-worked numbers: one filled by hand, one that records
 * the path of a moving transformation, and one whose control points come from a list of
 * transformations. The plain spline is evaluated directly, both for positions and for whole
 * frames. The two tracking splines work through a scene instead: startTracking queues a command,
 * and runSceneFrame has to run twice before its first effect can be seen. The path test also
 * drives the global frameTime and puts it back to zero at its end.
 */
#include "core/moGlobals.h"
#include "math/moPathSpline.h"
#include "math/moTransformationsSpline.h"
#include "scene/moStdTransformation.h"
#include "support/LogCapture.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

namespace {

moSplineControlPoint point(float parameter, float x, float y, float z) {
    moSplineControlPoint p;
    p.parameter = parameter;
    p.position.set(x, y, z);
    return p;
}

void expectNear(const moVec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

} // namespace

TEST(Spline, PassesThroughInnerPointsAndExtrapolatesTheEnds) {
    moSpline spline;
    spline.addControlPoint(point(0, 0, 0, 0));
    spline.addControlPoint(point(1.0f / 3, 1, 2, 0));
    spline.addControlPoint(point(2.0f / 3, 2, 0, 0));
    expectNear(spline.evaluatePosition(0.5f), 0, 0, 0); // fewer than four points
    spline.addControlPoint(point(1, 3, 4, 0));

    expectNear(spline.evaluatePosition(1.0f / 3), 1, 2, 0);
    expectNear(spline.evaluatePosition(2.0f / 3), 2, 0, 0);
    // The ends continue the inner segment (s = -1 and s = 2), worked by hand:
    // x is linear (0, 1, 2, 3) so it extrapolates linearly; y at s = -1 with
    // y-keys (0, 2, 0, 4) is 0.5·(2·2 − (0 − 0) + (0 − 10 + 0 − 4) − (6 − 0 − 0 + 4)).
    const moVec3 start = spline.evaluatePosition(0.0f);
    // The same polynomial at s = 2 gives y = 0.5·(4 + 0 − 56 + 80) = 14, so the curve ends far
    // from the last key's 4.
    const moVec3 end = spline.evaluatePosition(1.0f);
    EXPECT_NEAR(start.x, 0.0f, 1e-5f);
    EXPECT_NEAR(end.x, 3.0f, 1e-5f);
    EXPECT_NEAR(start.y, 0.5f * (4.0f + 0.0f - 14.0f - 10.0f), 1e-4f);
    EXPECT_NE(start.y, 0.0f); // not K[0]
    EXPECT_NE(end.y, 4.0f);   // not K[3]

    // Below the first parameter the reflected point takes K[0]'s place.
    const moVec3 before = spline.evaluatePosition(-1.0f / 3);
    // x keeps its slope of one unit per third of the parameter, so one third below zero gives -1.
    EXPECT_NEAR(before.x, -1.0f, 1e-5f);

    LogCapture log;
    // Four points make 0 to 3 the valid ids. Both 4 and -1 must be logged and leave the points as
    // they were, which point 3 shows below.
    spline.changeControlPoint(4, moVec3(9, 9, 9), moVec3(), moVec3());
    spline.changeControlPoint(-1, moVec3(9, 9, 9), moVec3(), moVec3());
    EXPECT_EQ(log.count("moSpline::changeControlPoint pId >= array size!"), 2);
    expectNear(spline.getControlPoint(3).position, 3, 4, 0);
    spline.changeControlPoint(1, moVec3(5, 5, 5), moVec3(1, 0, 0), moVec3(-1, 0, 0));
    // A change replaces the position but keeps the point's parameter, so its place in the order
    // along the curve holds.
    EXPECT_EQ(spline.getControlPoint(1).parameter, 1.0f / 3);
    expectNear(spline.getControlPoint(1).position, 5, 5, 5);
}

TEST(Spline, FramesFollowTheCurve) {
    // A curve straight up is the special case: its direction is parallel to the y axis, so y × z
    // is zero and gives no side. The frame must then fall back to side +x, and up = z × x becomes
    // (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    moSpline up;
    for (int i = 0; i < 4; ++i)
        up.addControlPoint(point(static_cast<float>(i) / 3, 0, static_cast<float>(i), 0));
    moMatrix frame;
    up.evaluateFrame(frame, 0.5f);
    const auto& m = frame.matrix.m;
    EXPECT_EQ((std::vector<float>{m[0][0], m[0][1], m[0][2]}), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ((std::vector<float>{m[1][0], m[1][1], m[1][2]}), (std::vector<float>{0, 0, -1}));
    EXPECT_NEAR(m[2][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m[3][1], 1.5f, 1e-5f); // the position on the curve
    EXPECT_EQ(m[3][3], 1.0f);

    // Along +z: side = y × z = +x, up = z × x = +y.
    moSpline ahead;
    for (int i = 0; i < 4; ++i)
        ahead.addControlPoint(point(static_cast<float>(i) / 3, 0, 0, static_cast<float>(i)));
    // m still refers into frame, so the checks below read the new matrix.
    ahead.evaluateFrame(frame, 0.5f);
    EXPECT_NEAR(m[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-5f);
    EXPECT_NEAR(m[2][2], 1.0f, 1e-5f);
}

TEST(PathSpline, GrowsByOnePointPerIntervalAndShifts) {
    moScene scene;
    frameTime = 0.0f;
    moStdTransformation mover;
    moPathSpline path;
    path.setTrackedTransformation(&mover);
    path.setMaxPoints(4);
    path.setInterval(0.1f);
    runSceneFrame(scene); // makes the scene current
    path.startTracking();
    runSceneFrame(scene); // nothing yet: the command waits for the next frame
    EXPECT_EQ(path.getControlPointCount(), 0);
    runSceneFrame(scene);
    // The first run lays down two points at once, with the head at index 1 and the tail 0.01
    // behind it on z.
    EXPECT_EQ(path.getControlPointCount(), 2);
    EXPECT_EQ(path.getHeadIndex(), 1);
    expectNear(path.getControlPoint(0).position, 0, 0, -0.01f);
    // Two points are too few to evaluate, so the result is exactly zero and not the midpoint z of
    // -0.005.
    expectNear(path.evaluatePosition(0.5f), 0, 0, 0);

    frameTime = 0.15f; // every frame passes an interval
    const float xs[] = {1, 2, 3, 4, 5};
    std::vector<int> counts;
    for (float x : xs) {
        moMatrix m;
        m.setIdentity();
        m.translate(x, 0, 0);
        mover.setLocalMatrix(m);
        runSceneFrame(scene);
        counts.push_back(path.getControlPointCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 4, 4, 4, 4})); // up to max points
    // The head follows the mover; older points moved towards the tail.
    expectNear(path.getControlPoint(3).position, 5, 0, 0);
    expectNear(path.getControlPoint(2).position, 4, 0, 0);
    expectNear(path.getControlPoint(0).position, 2, 0, 0);
    // Three shifts have happened since the fourth point was added, and the head's parameter is
    // still 1.
    EXPECT_FLOAT_EQ(path.getControlPoint(3).parameter, 1.0f / 3 + 1.0f / 3 + 1.0f / 3);

    path.stopTracking();
    runSceneFrame(scene);
    runSceneFrame(scene);
    EXPECT_FALSE(path.isTracking());
    frameTime = 0.0f;
}

TEST(TransformationsSpline, RunsThroughItsTransformations) {
    moScene scene;
    runSceneFrame(scene);
    moStdTransformation a, b, c;
    moMatrix m;
    m.setIdentity();
    m.translate(0, 1, 0);
    b.setLocalMatrix(m);
    // translate adds to what the matrix already holds, so c ends up at (0, 2, 0).
    m.translate(0, 1, 0);
    c.setLocalMatrix(m);
    moTransformationsSpline spline;
    spline.addTransformation(&a);
    // A lone point sits at parameter 1; adding more spreads the points again from 0 to 1.
    EXPECT_EQ(spline.getControlPoint(0).parameter, 1.0f);
    spline.addTransformation(&b);
    spline.addTransformation(&c);
    EXPECT_EQ(spline.getControlPointCount(), 3);
    EXPECT_EQ(spline.getControlPoint(0).parameter, 0.0f);
    EXPECT_FLOAT_EQ(spline.getControlPoint(2).parameter, 1.0f);
    expectNear(spline.getControlPoint(2).position, 0, 2, 0);
    expectNear(spline.getControlPoint(2).directionB, 0, 0, 10);

    spline.startTracking();
    m.setIdentity();
    m.translate(7, 0, 0);
    a.setLocalMatrix(m);
    runSceneFrame(scene); // the update command waits for the next frame
    expectNear(spline.getControlPoint(0).position, 0, 0, 0);
    runSceneFrame(scene);
    expectNear(spline.getControlPoint(0).position, 7, 0, 0);
}

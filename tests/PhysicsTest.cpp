/*
 * Runs the physics layer headless through its public calls: stepping, queued forces, pose copying,
 * body flags, the octopus, the rotate command, shutdown and debug lines. The fixture makes a scene
 * current, has the manager create a physics scene for it, and takes everything down again after
 * each test. Time comes from the global frameTime, which simulate reads, so a test sets it before
 * stepping. Results are looked at after the fetch that follows. Most expected values are worked
 * out by hand from the 1/60 s step.
 */
#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsJoint.h"
#include "physics/moPhysicsWorld.h"
#include "physics/moRotateImpulseOctopus.h"
#include "support/LogCapture.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float pi = 3.1415927f;

// With the default radius and density the mass is 4/3 pi, about 4.19, which the force test relies
// on.
moActorDesc sphereDesc(float x, float y, float z, float radius = 1.0f, float density = 1.0f) {
    moActorDesc desc;
    moShapeDesc shape;
    shape.type = moShapeType::sphere;
    shape.radius = radius;
    desc.shapes.push_back(shape);
    desc.density = density;
    desc.hasBody = true;
    desc.globalPose.t = {x, y, z};
    return desc;
}

class PhysicsTest : public testing::Test {
protected:
    void SetUp() override {
        frameTime = 0.0f;
        // Has to come before the physics scene is created, so that the scene is already the
        // current one.
        runSceneFrame(scene); // the current scene
        physics = moPhysXManager::getInstance()->createPhysicsScene(moSceneDesc{gravity}, &scene);
        // A fatal failure here makes gtest skip the test body, so tests can use physics without
        // checking it.
        ASSERT_NE(physics, nullptr);
    }
    void TearDown() override {
        // The octopi hold actors and joints of the physics scene, so they go first, while the
        // manager still exists.
        octopi.clear();
        // The manager goes on shutdown; here it goes with the test.
        delete moPhysXManager::existingInstance();
        transformationManager.cleanUpMemory();
        frameTime = 0.0f;
    }
    // One frame as the engine runs it: simulate at the end of the frame,
    // fetch at the start of the next.
    void frame(float seconds) {
        // The value stays set after the call; a test that needs another frame time afterwards must
        // assign it again.
        frameTime = seconds;
        physics->simulate();
        physics->fetchResults();
    }

    // Read once, when SetUp creates the physics scene; changing it later in a test has no effect.
    moPhysicsVec gravity{0, 0, 0};
    moScene scene;
    // Not deleted by the fixture; it is left to the manager that created it.
    moPhysXScene* physics = nullptr;
    // Held by pointer, so a reference to one octopus stays valid when another is added.
    std::vector<std::unique_ptr<moOctopus>> octopi;
};

class GravityTest : public PhysicsTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which passes it on in the scene description.
        gravity = {0, -9.81f, 0};
        PhysicsTest::SetUp();
    }
};

} // namespace

TEST_F(PhysicsTest, TheAccumulatorStepsAtSixtyPerSecond) {
    moPhysicsWorld* world = physics->getWorld();
    frame(0.04f);
    // 0.04 s holds 2.4 steps of 1/60 s: two are run and the remaining 0.0067 s waits in the
    // accumulator.
    EXPECT_EQ(world->getStepCount(), 2);
    EXPECT_NEAR(physics->getAccumulator(), 0.04f - 2.0f / 60.0f, 1e-6f);

    moPhysXScene* slow = moPhysXManager::getInstance()->createPhysicsScene({}, &scene);
    frameTime = 0.01f;
    slow->simulate();
    slow->fetchResults();
    // 0.01 s is shorter than a step, so nothing runs yet. The second frame brings the sum to 0.02
    // s, enough for one step with 0.0033 s left over.
    EXPECT_EQ(slow->getWorld()->getStepCount(), 0);
    slow->simulate();
    slow->fetchResults();
    EXPECT_EQ(slow->getWorld()->getStepCount(), 1);
    EXPECT_NEAR(slow->getAccumulator(), 0.02f - 1.0f / 60.0f, 1e-6f);
    // Both physics scenes belong to the same scene; the lookup gives the one created first.
    EXPECT_EQ(moPhysXManager::getInstance()->findPhysicsScene(&scene), physics);

    // While a step is being fetched, no new one starts.
    frameTime = 0.05f;
    physics->simulate();
    // Read between the two simulate calls: the first has already run its steps, the second must
    // add none until the results are fetched.
    const int steps = world->getStepCount();
    physics->simulate();
    EXPECT_EQ(world->getStepCount(), steps);
    physics->fetchResults();
}

TEST_F(PhysicsTest, QueuedForcesApplyOnceAtTheNextStep) {
    moPhysicsActor* ball = physics->createActor(sphereDesc(0, 0, 0));
    ASSERT_NE(ball, nullptr);
    const float mass = 4.0f / 3.0f * pi;
    LogCapture log;
    // Twice the same record over a two-step frame: applied once, as
    // (−500, 0, 500) × 2/60 through the whole frame.
    physics->pendingForces.push_back({ball, -500, 0, 500, 1});
    physics->pendingForces.push_back({ball, -500, 0, 500, 1});
    physics->pendingForces.push_back({ball, 1, 2, 3, 7}); // unknown kind: ignored
    // The extra 0.0001 s keeps rounding from leaving the frame just short of its second step.
    frame(2.0f / 60.0f + 1e-4f);
    EXPECT_EQ(log.count("forceApplied=true"), 1);
    EXPECT_TRUE(physics->pendingForces.empty());
    // The record is scaled by the time stepped, 2/60 s, and the result then acts as a force over
    // those same 2/60 s. 500 becomes 16.67, and 16.67 / 4.19 / 30 gives a speed of about 0.133.
    const float applied = 500.0f * 2.0f / 60.0f;
    const float dv = applied / mass * (2.0f / 60.0f);
    EXPECT_NEAR(ball->getLinearVelocity().x, -dv, dv * 1e-3f);
    EXPECT_NEAR(ball->getLinearVelocity().z, dv, dv * 1e-3f);
    // The record of kind 7 was the only one with a y part, so any movement in y would mean it had
    // been applied.
    EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 1e-6f);

    // Paused: records are dropped, not kept for later.
    physics->forcesPaused = true;
    physics->pendingForces.push_back({ball, 1000, 0, 0, 1});
    frame(1.0f / 60.0f + 1e-4f);
    physics->forcesPaused = false;
    frame(1.0f / 60.0f);
    // Had the record waited for the pause to end, 1000 would have added about 0.066 here, far
    // outside the tolerance.
    EXPECT_NEAR(ball->getLinearVelocity().x, -dv, dv * 1e-3f);
}

TEST_F(PhysicsTest, TransformationsCopyTheTransposedPose) {
    moActorDesc desc = sphereDesc(1, 2, 3);
    // 90° about y for column vectors: x goes to −z.
    desc.globalPose.m[0][0] = 0;
    desc.globalPose.m[0][2] = 1;
    desc.globalPose.m[2][0] = -1;
    desc.globalPose.m[2][2] = 0;
    moPhysicsActor* actor = physics->createActor(desc);
    moNode node;
    moPhysXTransformation t;
    node.setTransformation(&t);
    // The node was linked to the transformation before this call, which is how the actor's user
    // data can point to the node.
    t.setActor(actor);
    EXPECT_EQ(actor->getUserData(), &node);
    EXPECT_TRUE(t.continuousUpdate);
    ASSERT_TRUE(t.updateLocal());
    // A reference into the transformation's own matrix, so the check further down sees what later
    // updates leave there.
    const auto& m = t.getLocalMatrix()->matrix.m;
    const moPhysicsPose pose = actor->getGlobalPose();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], pose.m[c][r], 1e-6f);
        EXPECT_EQ(m[r][3], 0.0f);
    }
    // The translation sits in the fourth row, as row vectors need it.
    EXPECT_EQ((std::vector<float>{m[3][0], m[3][1], m[3][2], m[3][3]}),
              (std::vector<float>{1, 2, 3, 1}));
    EXPECT_NEAR(m[0][2], -1.0f, 1e-6f); // row vector x maps to −z

    // Without an actor: the message on every update, the matrix kept.
    t.setActor(nullptr);
    // Opened after the actor is removed, so just the messages of the two updates are counted.
    LogCapture log;
    EXPECT_TRUE(t.updateLocal());
    EXPECT_TRUE(t.updateLocal());
    EXPECT_EQ(log.count("moPhysXTransformation, actor is NULL!"), 2);
    EXPECT_EQ(m[3][0], 1.0f);

    // Already continuous: starting does nothing; scheduleIn queues it anyway.
    t.startContinuousUpdate();
    t.stopContinuousUpdate();
    EXPECT_FALSE(t.continuousUpdate);
}

TEST_F(GravityTest, KinematicBodiesHoldUntilReleasedAndGravityCanBeSwitchedOff) {
    moPhysicsActor* held = physics->createActor(sphereDesc(0, 10, 0));
    moPhysicsActor* floating = physics->createActor(sphereDesc(5, 10, 0));
    held->raiseBodyFlag(moBodyKinematic);
    EXPECT_TRUE(held->readBodyFlag(moBodyKinematic));
    floating->raiseBodyFlag(moBodyDisableGravity);
    for (int i = 0; i < 30; ++i)
        frame(1.0f / 60.0f);
    EXPECT_NEAR(held->getGlobalPose().t.y, 10.0f, 1e-5f);
    EXPECT_NEAR(floating->getGlobalPose().t.y, 10.0f, 1e-5f);
    held->clearBodyFlag(moBodyKinematic);
    // The body has been held still until now; waking it makes sure the simulation moves it again.
    held->wakeUp(1.0f);
    for (int i = 0; i < 30; ++i)
        frame(1.0f / 60.0f);
    // 30 frames are half a second, a fall of about 1.23. The bound of 9 leaves room for a step
    // lost to rounding.
    EXPECT_LT(held->getGlobalPose().t.y, 9.0f); // about ½ g t² = 1.2 down
    EXPECT_NEAR(floating->getGlobalPose().t.y, 10.0f, 1e-5f);
}

TEST_F(PhysicsTest, OctopusArmsFollowTheWalkAndTheirSegmentsLineUp) {
    const float degrees = 180.0f / pi;
    // Two angles per arm in degrees, in the order the arms are handed out; armAngles gives
    // radians. An octopus with fewer arms takes the first entries, so the order matters as well as
    // the set.
    const std::pair<float, float> table[] = {
        {0, 0},       {90, 0},     {180, 0},     {270, 0},    {0, -45},     {90, 45},
        {90, -45},    {180, 45},   {180, -45},   {270, 45},   {270, -45},   {45, 22.5},
        {45, -22.5},  {135, 22.5}, {135, -22.5}, {225, 22.5}, {225, -22.5}, {315, 22.5},
        {315, -22.5}, {45, 67.5},  {45, -67.5},  {135, 67.5}, {135, -67.5}, {225, 67.5}};
    const auto walk = moOctopus::armAngles(24);
    ASSERT_EQ(walk.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_NEAR(walk[i].first * degrees, table[i].first, 1e-3f) << "arm " << i;
        EXPECT_NEAR(walk[i].second * degrees, table[i].second, 1e-3f) << "arm " << i;
    }

    octopi.push_back(std::make_unique<moOctopus>());
    moOctopus& octopus = *octopi.back();
    octopus.setArmCount(1);
    octopus.build(&scene, moVec3(10, 20, 30));
    ASSERT_EQ(octopus.getArms().size(), 1u);
    // Distances from the head's centre along x. Segments are 1.6 apart and each joint lies 0.8
    // before its segment's centre: 2.8 - 0.8 = 2.0, 4.4 - 0.8 = 3.6.
    const float centres[] = {2.8f, 4.4f, 6.0f, 7.6f}, joints[] = {2.0f, 3.6f, 5.2f, 6.8f};
    int n = 0;
    for (moOctopus::Segment* s = octopus.getArms()[0]; s != nullptr; s = s->next, ++n) {
        ASSERT_NE(s->actor, nullptr);
        const moPhysicsPose pose = s->actor->getGlobalPose();
        EXPECT_NEAR(pose.t.x - 10, centres[n], 1e-5f);
        EXPECT_NEAR(pose.t.y, 20.0f, 1e-5f);
        ASSERT_NE(s->joint, nullptr);
        EXPECT_NEAR(s->joint->getGlobalAnchor(0).x - 10, joints[n], 1e-4f);
        // Both bodies of a joint must place its anchor at the same point; otherwise the arm would
        // be pulled as soon as it is simulated.
        EXPECT_NEAR(s->joint->getGlobalAnchor(1).x - 10, joints[n], 1e-4f);
        // Index 0 stands for the head, so the arm's segments count from 1.
        EXPECT_EQ(octopus.getSegmentTransformation(0, n + 1), s->transformation);
    }
    EXPECT_EQ(n, 4);

    // getSegmentTransformation: the head for index 0 of any arm, null beyond.
    moPhysXTransformation* head = octopus.getSegmentTransformation(0, 0);
    EXPECT_NE(head, nullptr);
    EXPECT_EQ(octopus.getSegmentTransformation(5, 0), head);
    EXPECT_EQ(octopus.getSegmentTransformation(1, 1), nullptr);
    EXPECT_EQ(octopus.getSegmentTransformation(0, 5), nullptr);
    EXPECT_EQ(head->getActor(), octopus.getHeadActor());

    // One segment per arm still makes two.
    octopi.push_back(std::make_unique<moOctopus>());
    octopi.back()->setArmCount(2);
    // Two is the least an arm gets: the list below has a second segment and ends after it.
    octopi.back()->setSegmentsPerArm(1);
    octopi.back()->build(&scene, moVec3(0, 0, 0));
    EXPECT_NE(octopi.back()->getArms()[1]->next, nullptr);
    EXPECT_EQ(octopi.back()->getArms()[1]->next->next, nullptr);
    // The second arm points along +z... (azimuth 90° about y for column vectors: −z)
    const moPhysicsPose second = octopi.back()->getArms()[1]->actor->getGlobalPose();
    // The arm's first segment is 2.8 out, as on the first octopus, but along z. The sign is left
    // open.
    EXPECT_NEAR(std::fabs(second.t.z), 2.8f, 1e-5f);

    // Drops the actors but keeps the transformations: head, fetched earlier, is still readable
    // below and has stopped its updates.
    octopus.releasePhysics();
    EXPECT_EQ(octopus.getHeadActor(), nullptr);
    EXPECT_EQ(octopus.getArms()[0]->actor, nullptr);
    EXPECT_FALSE(head->continuousUpdate);
}

TEST_F(PhysicsTest, RotateCommandsTurnKinematicBodiesWithDecayingSpeed) {
    moPhysicsActor* body = physics->createActor(sphereDesc(0, 0, 0));
    moRotateImpulseOctopus rotate;
    rotate.actor = body;
    frameTime = 0.1f;
    rotate.execute(); // not kinematic: nothing
    // The speed does not decay either while the command has nothing to turn.
    EXPECT_EQ(rotate.speedX, 4.0f);
    EXPECT_EQ(body->getGlobalPose().m[1][1], 1.0f);

    body->raiseBodyFlag(moBodyKinematic);
    rotate.execute();
    // Speed falls by 1.1 per second: 4 - 1.1 * 0.1 = 3.89. The turn itself uses the speed from
    // before the decay, 4 * 0.1 = 0.4 rad, which the cosine and sine below expect.
    EXPECT_NEAR(rotate.speedX, 3.89f, 1e-6f);
    frame(1.0f / 60.0f); // the kinematic move reaches the body in the step
    const moPhysicsPose pose = body->getGlobalPose();
    EXPECT_NEAR(pose.m[1][1], std::cos(0.4f), 1e-5f);
    EXPECT_NEAR(pose.m[2][1], std::sin(0.4f), 1e-5f); // about its own x axis

    // One speed on each side of zero, both smaller than one frame's decay, so neither may swing
    // over to the other sign.
    rotate.setSpeeds(-0.05f, 0.05f, 0);
    // Needed again, since frame() left 1/60 s behind.
    frameTime = 0.1f;
    rotate.execute(); // a decay of 0.11 would pass 0: stops at 0
    EXPECT_EQ(rotate.speedX, 0.0f);
    EXPECT_EQ(rotate.speedY, 0.0f);
}

TEST_F(PhysicsTest, ShutdownReleasesTheManager) {
    moManagerEvent shutdown(moManager::getInstance(), EV_SHUTDOWN);
    moPhysXManager::getInstance()->handleEvent(&shutdown);
    // TearDown then deletes a null pointer, which does nothing.
    EXPECT_EQ(moPhysXManager::existingInstance(), nullptr);
}

// A plain TEST without the fixture: EXPECT_EXIT runs the block in a child process, so the exit
// there does not end the test run. It expects exit code 1 and "physics error" on stderr.
TEST(PhysicsErrorTest, InvalidDescriptionsEndTheProgram) {
    EXPECT_EXIT(
        {
            moScene scene;
            moPhysXScene* physics = moPhysXManager::getInstance()->createPhysicsScene({}, &scene);
            moActorDesc empty; // no shapes
            physics->createActor(empty);
        },
        testing::ExitedWithCode(1), "physics error");
}

TEST_F(PhysicsTest, DebugGeometryOutlinesTheBodies) {
    physics->createActor(sphereDesc(0, 0, 0));
    // Asked for before any step has run: the outlines do not depend on a simulated frame.
    const moDebugRenderable* renderable = physics->getWorld()->getDebugRenderable();
    EXPECT_GT(renderable->lines.size(), 10u);
    for (const moDebugLine& line : renderable->lines)
        EXPECT_EQ(line.color >> 24, 0xffu);
    // With debug drawing on, the fetch queues the debug command, which queues
    // the renderer for the next frame's render queue.
    physics->debugRenderEnabled = true;
    frame(1.0f / 60.0f);
    // Nothing is compared after this; the test asks that the queued commands run through a frame
    // without failing.
    runSceneFrame(scene);
}

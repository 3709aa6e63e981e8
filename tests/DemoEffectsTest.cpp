// The demo's effect chain, its per-frame pushes and the script events that
// act on effects, physics and the swarm.
#include "behaviour/moSwarmTransformation.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "geometry/moVolume.h"
#include "math/moPathSpline.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"
#include "support/DemoSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class DemoEffectsTest : public DemoSceneFixture {
protected:
    // A demo built over the template scene and started (its script at 0 fired).
    void build(moDemoScene& demo) {
        addTemplates();
        run(demo);
        run(demo);
    }
};

moPhysicsVec pendingForce(moPhysicsActor* actor) {
    return actor->getPendingForce();
}

} // namespace

TEST_F(DemoEffectsTest, OctopusPushesTheFirstHeadAloneUntilTheTimerIsAtNineteen) {
    moDemoScene demo;
    build(demo);
    demo.handleTimelineEvent(33); // the heads belong to the simulation
    demo.handleTimelineEvent(40);
    EXPECT_EQ(demo.octopusPushTimer, 20.0f);
    frameTime = 0.5f;
    // Expected pushes per head after each run (counts of 5700 along x).
    const int pushes[][5] = {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 1, 1, 1, 1}, {4, 2, 2, 2, 2}};
    for (const auto& expected : pushes) {
        demo.runPushes();
        for (std::size_t k = 0; k < 5; ++k) {
            const moPhysicsVec f = pendingForce(demo.octopi[k]->getHeadActor());
            EXPECT_EQ(f.x, 5700.0f * static_cast<float>(expected[k])) << "octopus " << k;
            EXPECT_EQ(f.y, 0.0f);
        }
    }
    EXPECT_EQ(demo.octopusPushTimer, 18.0f);
    // The timer runs out after 40 runs of half a second; then nothing more.
    for (int i = 0; i < 36; ++i)
        demo.runPushes();
    EXPECT_LE(demo.octopusPushTimer, 0.0f);
    const float total = pendingForce(demo.octopi[0]->getHeadActor()).x;
    demo.runPushes();
    EXPECT_EQ(pendingForce(demo.octopi[0]->getHeadActor()).x, total);
    EXPECT_EQ(total, 5700.0f * 40);
}

TEST_F(DemoEffectsTest, TunnelBodiesGetForceAndEveryThirdFromTheSecondItsOwnTorque) {
    moDemoScene demo;
    build(demo);
    demo.handleTimelineEvent(45);
    frameTime = 0.25f;
    demo.runPushes();
    ASSERT_EQ(demo.tunnelBodies.size(), 23u);
    for (std::size_t i = 0; i < demo.tunnelBodies.size(); ++i) {
        moPhysicsActor* body = demo.tunnelBodies[i]->getActor();
        const moPhysicsVec f = body->getPendingForce(), t = body->getPendingTorque();
        EXPECT_EQ(f.x, 13.0f);
        EXPECT_EQ(f.y, -2.5f);
        EXPECT_EQ(f.z, 0.0f);
        const bool own = i % 3 == 1;
        EXPECT_EQ(t.x, own ? 1.0f : -1.0f) << "body " << i;
        EXPECT_EQ(t.y, own ? 0.4f : -1.0f) << "body " << i;
        EXPECT_EQ(t.z, 0.0f);
    }
    EXPECT_EQ(demo.tunnelForceTimer, 19.75f);
}

TEST_F(DemoEffectsTest, SlimeDecaysByOnePointOneAPerSecondDownToItsFloor) {
    moDemoScene demo;
    build(demo);
    auto* head = dynamic_cast<moVolume*>(demo.volumeHead);
    ASSERT_NE(head, nullptr);
    auto* material = dynamic_cast<moMaterialVolume*>(head->getMaterial());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getSlimeFactor(), 0.5f);
    demo.runPushes(); // no timer: untouched
    EXPECT_EQ(material->getSlimeFactor(), 0.5f);

    demo.handleTimelineEvent(41);
    frameTime = 0.1f;
    demo.runPushes();
    EXPECT_NEAR(material->getSlimeFactor(), 0.445f, 1e-6f);
    EXPECT_NEAR(material->getSlimeX(), 0.2f, 1e-6f);
    EXPECT_NEAR(demo.slimeTimer, 29.9f, 1e-5f);
    for (int i = 0; i < 298; ++i) {
        demo.runPushes();
        ASSERT_GE(material->getSlimeFactor(), 0.007f);
    }
    EXPECT_EQ(material->getSlimeFactor(), 0.007f);
}

TEST_F(DemoEffectsTest, EndImpulsesRunThirtyNineTimesAfterTheEndEffectStarts) {
    moDemoScene demo;
    build(demo);
    demo.handleTimelineEvent(64);
    demo.handleTimelineEvent(65);
    EXPECT_TRUE(demo.endFluid.isRunning());
    int runsWithImpulses = 0;
    for (int i = 0; i < 60; ++i) {
        const std::size_t before = demo.endFluid.getImpulses().size();
        demo.runPushes();
        const std::size_t added = demo.endFluid.getImpulses().size() - before;
        ASSERT_TRUE(added == 0 || added == 3) << added;
        if (added == 3)
            ++runsWithImpulses;
        else
            EXPECT_GE(i, 39);
    }
    EXPECT_EQ(runsWithImpulses, 39);
    EXPECT_FALSE(demo.endImpulsesOn);
    const moFluidImpulse& down = demo.endFluid.getImpulses()[0];
    EXPECT_EQ(down.x, 64);
    EXPECT_EQ(down.y, 90);
    EXPECT_EQ(down.force.y, -1600.0f);
    const moFluidImpulse& blue = demo.endFluid.getImpulses()[1];
    EXPECT_EQ(blue.x, 110);
    EXPECT_EQ(blue.color.z, 1.0f);
}

TEST_F(DemoEffectsTest, FadeStartsOnceAndARestartOnlyChangesColourAndDuration) {
    moDemoScene demo;
    build(demo);
    moCommandQueue* effects = scene.getPostEffectQueue();
    const std::size_t queued = effects->nextSize();
    // Fade in and out fired in the same run (a coarse step): queued once.
    demo.handleTimelineEvent(28);
    demo.handleTimelineEvent(29);
    EXPECT_EQ(effects->nextSize(), queued + 1);
    EXPECT_EQ(demo.fade.getDuration(), -0.5f);
    EXPECT_EQ(demo.fade.getPriority(), 0);

    demo.fade.setDuration(0.15f);
    frameTime = 0.05f;
    demo.fade.execute(); // it draws and runs on
    ASSERT_TRUE(demo.fade.isRunning());
    const std::size_t running = effects->nextSize();
    // A restart while it runs, even the fade to black, only changes colour
    // and duration.
    demo.handleTimelineEvent(66);
    EXPECT_EQ(effects->nextSize(), running);
    EXPECT_EQ(demo.fade.getDuration(), 3.0f);
    EXPECT_EQ(demo.fade.getColor().x, 0.0f);
    EXPECT_EQ(demo.fade.getPriority(), 0);
    EXPECT_GT(demo.fade.getOpacity(), 0.0f);

    // Faded out and two runs later (its queued entry long drawn): the fade
    // to black is queued again, with priority 19.
    demo.fade.setDuration(-0.01f);
    demo.fade.execute();
    ASSERT_FALSE(demo.fade.isRunning());
    frameTime = 0.0f;
    run(demo);
    run(demo);
    const std::size_t before = effects->nextSize();
    demo.handleTimelineEvent(66);
    EXPECT_EQ(effects->nextSize(), before + 1);
    EXPECT_EQ(demo.fade.getPriority(), 19);
    EXPECT_EQ(demo.fade.getDuration(), 3.0f);
}

TEST_F(DemoEffectsTest, ScatterEndsTheGatheringOnlyWithEventSixtyThree) {
    moDemoScene demo;
    build(demo); // the script at 0 turned the gathering on
    ASSERT_TRUE(demo.swarmGathering);
    moSwarmTransformation* member = demo.swarm.getMember(7);
    const moVec3 leader = demo.swarm.getMember(0)->getPosition();
    const auto awayFromLeader = [&] {
        member->setPosition(leader + moVec3(30.0f, 0.0f, 0.0f));
        demo.runPushes();
        return member->getPosition().x != leader.x;
    };
    demo.handleTimelineEvent(60);
    EXPECT_TRUE(demo.swarmGathering);
    EXPECT_FALSE(awayFromLeader()); // pulled back every run
    demo.handleTimelineEvent(63);
    EXPECT_FALSE(demo.swarmGathering);
    EXPECT_TRUE(awayFromLeader());
    EXPECT_EQ(member->getPosition().x, leader.x + 30.0f);
}

TEST_F(DemoEffectsTest, ChainRunsThroughMotionBlurAndTheEndEffectInTheDrawnOrder) {
    moDemoScene demo;
    build(demo); // event 55 at 0 switched motion blur on
    ASSERT_NE(demo.ssaoTarget, nullptr);
    ASSERT_NE(demo.backBuffer, nullptr);
    moDeviceSurface* const ssaoTarget = demo.ssaoTarget->getSurface();
    // The scene draws into S with its own depth-stencil ...
    moDeviceSurface* const sceneTarget = schema.getRenderTarget();
    ASSERT_NE(sceneTarget, nullptr);
    EXPECT_NE(sceneTarget, demo.backBuffer);
    // ... ambient occlusion reads S and draws into M, motion blur reads M and
    // draws into ssaoTarget, dirt reads that and draws into the back buffer.
    EXPECT_EQ(demo.ssao.getSourceTexture(), sceneTarget->getContainer());
    moDeviceSurface* const m = demo.ssao.getTarget();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, ssaoTarget);
    EXPECT_EQ(demo.motionBlur.getSourceTexture(), m->getContainer());
    EXPECT_EQ(demo.motionBlur.getTarget(), ssaoTarget);
    EXPECT_EQ(demo.dirt.getSourceTexture(), demo.ssaoTarget->getTexture());
    EXPECT_EQ(demo.dirt.getTarget(), demo.backBuffer);
    EXPECT_EQ(demo.ssao.getPriority(), 10);
    EXPECT_EQ(demo.motionBlur.getPriority(), 10);
    EXPECT_EQ(demo.dirt.getPriority(), 20);
    EXPECT_TRUE(demo.motionBlurOn);
    EXPECT_EQ(demo.motionSchema.getRenderTarget(), demo.depthMotionMaterial.getVelocitySurface());
    EXPECT_EQ(demo.normalDepthSchema.getRenderTarget(),
              demo.normalDepthMaterial.getTargetSurface());
    EXPECT_EQ(demo.normalDepthSchema.getCamera(), scene.findNode("Kamera1"));

    demo.handleTimelineEvent(64);
    // ... motion blur now draws into endTarget, which the end effect reads,
    // and the end effect draws where the blur drew.
    ASSERT_NE(demo.endTarget, nullptr);
    EXPECT_EQ(demo.motionBlur.getTarget(), demo.endTarget->getSurface());
    EXPECT_EQ(demo.endEffect.getSourceTexture(), demo.endTarget->getTexture());
    EXPECT_EQ(demo.endEffect.getTarget(), ssaoTarget);
    EXPECT_EQ(demo.endEffect.getPriority(), 18);
    EXPECT_EQ(demo.ssao.getTarget(), m);
    EXPECT_EQ(demo.dirt.getTarget(), demo.backBuffer);

    // Motion blur off: the velocity pass leaves, the blur stays in the chain.
    demo.handleTimelineEvent(56);
    EXPECT_FALSE(demo.motionBlurOn);
    EXPECT_EQ(demo.motionBlur.getTarget(), demo.endTarget->getSurface());

    // The own passes follow a camera switch on the next run.
    demo.handleTimelineEvent(47);
    demo.runPushes();
    EXPECT_EQ(demo.normalDepthSchema.getCamera(), scene.findNode("Kamera5"));
    EXPECT_EQ(demo.motionSchema.getCamera(), scene.findNode("Kamera5"));

    // The run after the one that switched it off clears both velocity images,
    // so the blur left in the chain sees no motion instead of a frozen one.
    moTexture* const velocities[] = {demo.depthMotionMaterial.getVelocityTexture(),
                                     demo.depthMotionMaterial.getPrevVelocityTexture()};
    for (moTexture* v : velocities) {
        device->SetRenderTarget(0, v->getSurface());
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff4080c0u, 1.0f, 0);
    }
    run(demo);
    for (moTexture* v : velocities) {
        // Read back as RGBA: the velocity is x and y of every texel.
        const std::vector<float> texels = device->readSurface(v->getSurface());
        ASSERT_FALSE(texels.empty());
        float largest = 0.0f;
        for (std::size_t i = 0; i < texels.size(); i += 4)
            largest = std::max({largest, std::abs(texels[i]), std::abs(texels[i + 1])});
        EXPECT_EQ(largest, 0.0f);
    }
}

TEST(DemoFlowCell, TruncatesTowardZeroTwiceOnTheBasinsTwoHundredUnits) {
    struct Case {
        moVec3 position;
        int x, y;
    };
    const Case cases[] = {
        {{350.0f, 0.0f, -700.0f}, 0, 0},
        {{450.9f, 3.0f, -600.5f}, 64, 63}, // 100 -> 64; 99 -> 63.36
        {{349.5f, 0.0f, -700.5f}, 0, 0},   // -0.5 truncates to 0, not -1
        {{549.99f, 0.0f, -500.01f}, 127, 127},
        {{550.0f, 0.0f, -500.0f}, 128, 128}, // just outside the grid
        {{340.0f, 0.0f, -710.0f}, -6, -6},   // -10 -> -6.4 -> -6
        {{1.0e30f, 0.0f, -1.0e30f}, -1, -1}, // no int holds it: no cell
    };
    for (const Case& c : cases) {
        const moDemoScene::FlowCell cell = moDemoScene::flowCell(c.position);
        EXPECT_EQ(cell.x, c.x) << c.position.x;
        EXPECT_EQ(cell.y, c.y) << c.position.z;
    }
    EXPECT_EQ(moDemoScene::flowInk(0).x, 0.025f);
    EXPECT_EQ(moDemoScene::flowInk(6).y, 0.025f);
    EXPECT_EQ(moDemoScene::flowInk(7).z, 0.03f);
    EXPECT_EQ(moDemoScene::flowInk(8).x + moDemoScene::flowInk(9).y, 0.0f);
}

TEST_F(DemoEffectsTest, FlowInkFloorTakesTheFluidInkAndEveryMemberStirs) {
    moDemoScene demo;
    build(demo);
    auto* floor = dynamic_cast<moMaterialTexture*>(demo.floorMaterial);
    ASSERT_NE(floor, nullptr);
    // Both fluids splat with the demo's radius (the flow fluid had the
    // default, a fiftieth of the ink).
    EXPECT_EQ(demo.fluid.getImpulseRadius(), 0.005f);
    EXPECT_EQ(demo.endFluid.getImpulseRadius(), 0.005f);
    // Every member over the basin, moving along all three axes at once, so
    // that each force component shows where it comes from.
    for (unsigned i = 0; i < demo.swarm.getMemberCount(); ++i) {
        demo.swarm.getMember(i)->setPosition(moVec3(450.0f, 5.0f, -600.0f));
        demo.swarm.getMember(i)->setVelocity(moVec3(0.5f, -0.25f, 2.0f));
    }
    demo.swarmGathering = false;
    demo.runPushes();
    EXPECT_TRUE(demo.fluid.getImpulses().empty()); // the ink is off
    demo.handleTimelineEvent(52);
    demo.runPushes();
    EXPECT_EQ(floor->getTexture(), demo.fluid.getInkTexture());
    // The leader stands at the chef node (the origin here), off the basin:
    // the other 99 stir it, each with its own ink.
    ASSERT_EQ(demo.fluid.getImpulses().size(), 99u);
    const moFluidImpulse& first = demo.fluid.getImpulses()[0];
    EXPECT_EQ(first.x, 64);
    EXPECT_EQ(first.y, 64);
    // The member's velocity as the swarm left it after its own step.
    const moVec3 v = demo.swarm.getMember(1)->getVelocity();
    ASSERT_TRUE(v.x != v.y && v.y != v.z && v.x != v.z) << v.x << " " << v.y << " " << v.z;
    EXPECT_EQ(first.force.x, 300.0f * v.z);
    EXPECT_EQ(first.force.y, 300.0f * v.y);
    EXPECT_EQ(first.force.z, -300.0f * v.x);
    EXPECT_EQ(first.color.y, 0.025f);
    EXPECT_EQ(demo.fluid.getImpulses()[1].color.z, 0.03f);
    demo.handleTimelineEvent(53);
    EXPECT_FALSE(demo.fluidInkOn);
}

TEST_F(DemoEffectsTest, ScriptEventsActOnPartsBodiesSplinesAndTheSwarm) {
    moDemoScene demo;
    build(demo);
    // 18/19: the octopus part with its arm splines and tubes.
    demo.handleTimelineEvent(18);
    EXPECT_TRUE(scene.findNode("OctopusScene")->isEnabled());
    EXPECT_TRUE(demo.octopusTubes[0]->isCalculating());
    demo.handleTimelineEvent(19);
    EXPECT_FALSE(scene.findNode("OctopusScene")->isEnabled());
    EXPECT_FALSE(demo.octopusTubes[119]->isCalculating());
    // 30/31: the head splines.
    demo.handleTimelineEvent(30);
    EXPECT_TRUE(demo.headPaths[2]->isTracking());
    demo.handleTimelineEvent(31);
    EXPECT_FALSE(demo.headTubes[0]->isCalculating());
    // 46: the held cubes fall.
    demo.handleTimelineEvent(46);
    EXPECT_FALSE(demo.cubeBodies[0]->getActor()->readBodyFlag(moBodyKinematic));
    EXPECT_FALSE(demo.cubeBodies[487]->getActor()->readBodyFlag(moBodyKinematic));
    // 57/58: the cubes keep their previous matrix for motion blur or not.
    demo.handleTimelineEvent(57);
    EXPECT_FALSE(demo.cubeNode->getChildren()[3]->getTransformation()->keepPrevious);
    demo.handleTimelineEvent(58);
    EXPECT_TRUE(demo.cubeNode->getChildren()[3]->getTransformation()->keepPrevious);
    // 49/50: physics forces paused and resumed.
    demo.handleTimelineEvent(50);
    EXPECT_FALSE(physics->forcesPaused);
    demo.handleTimelineEvent(49);
    EXPECT_TRUE(physics->forcesPaused);
    // 54: the octopi leave the simulation; their impulses hold nothing.
    demo.handleTimelineEvent(54);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(demo.octopi[k]->getHeadActor(), nullptr);
        EXPECT_EQ(demo.rotateImpulses[k].actor, nullptr);
    }
    // 40 with no heads: the push timer starts and runs down, pushing nothing.
    frameTime = 0.5f;
    demo.handleTimelineEvent(40);
    EXPECT_EQ(demo.octopusPushTimer, 20.0f);
    demo.runPushes();
    EXPECT_EQ(demo.octopusPushTimer, 19.5f);
    // 59: trails for members 0..24, the members' own nodes hidden; twice is once.
    demo.handleTimelineEvent(59);
    demo.handleTimelineEvent(59);
    for (std::size_t i = 0; i < 100; ++i) {
        const bool trail = i < 25;
        EXPECT_EQ(demo.swarmPaths[i]->isTracking(), trail) << i;
        EXPECT_EQ(demo.swarmTubes[i]->getParent() == scene.getRootNode(), trail) << i;
        EXPECT_EQ(scene.findNode(moDemoScene::swarmMemberName(static_cast<int>(i)))->isEnabled(),
                  !trail)
            << i;
    }
    std::size_t rootTubes = 0;
    for (moNode* child : scene.getRootNode()->getChildren())
        rootTubes += dynamic_cast<moRenderableSplineTubeMesh*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(rootTubes, 25u);
    // 68/69: the two marble spheres.
    demo.handleTimelineEvent(68);
    EXPECT_TRUE(demo.spheres[3]->isEnabled() && demo.spheres[4]->isEnabled());
    demo.handleTimelineEvent(69);
    EXPECT_FALSE(demo.spheres[3]->isEnabled() || demo.spheres[4]->isEnabled());
    EXPECT_TRUE(demo.spheres[5]->isEnabled());
    // 61: the octopus material goes unlit; 43/44: the title keeps running.
    demo.handleTimelineEvent(61);
    EXPECT_FALSE(demo.octopusMaterial->usesLight());
    demo.handleTimelineEvent(43);
    EXPECT_TRUE(demo.title.keepRunning);
    demo.handleTimelineEvent(44);
    EXPECT_FALSE(demo.title.keepRunning);
    // 2/3: the floor waves.
    demo.handleTimelineEvent(2);
    EXPECT_TRUE(demo.parallaxHeight.isRunning());
    demo.handleTimelineEvent(3);
    EXPECT_FALSE(demo.parallaxHeight.isRunning());
}

// The demo command: its clock and script, and the parts its first run builds
// into a scene that has the template nodes of the demo's scene file.
#include "demo/moDemoScene.h"

#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "geometry/moBoxNode.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "math/moMatrix.h"
#include "math/moPathSpline.h"
#include "math/moTransformationsSpline.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "render/moASchema.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "support/DemoSceneFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using DemoSceneTest = DemoSceneFixture;

// The matrices keep translation in the fourth row, as row-vector matrices do, so m[3][0] to
// m[3][2] are x, y and z. The upper rows, which hold rotation and scale, play no part.
moVec3 translationOf(const moMatrix& m) {
    return moVec3(m.matrix.m[3][0], m.matrix.m[3][1], m.matrix.m[3][2]);
}

} // namespace

// Two runs are needed before anything plays. The first one builds the scene, clears firstRun and
// leaves the clock at -1; the second sets the clock to 0 and fires the entries of time 0.
TEST_F(DemoSceneTest, FirstRunBuildsAndFiresNothingTheSecondFiresTheSeventeenAtZero) {
    addTemplates();
    moDemoScene demo;
    run(demo);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(demo.firstRun);
    // A clock of -1 means the script has not started yet; the last test of the file uses the same
    // value to tell that the demo is playing.
    EXPECT_EQ(demo.demoTime, -1.0f);

    frameTime = 0.5f; // the first ordinary run starts the clock at 0 whatever the frame took
    run(demo);
    EXPECT_EQ(demo.demoTime, 0.0f);
    // A vector is compared, not a set, so the order counts as well: the entries must come in the
    // order of the script's list.
    EXPECT_EQ(fired,
              (std::vector<int>{17, 19, 21, 23, 25, 27, 69, 49, 62, 10, 12, 5, 0, 1, 42, 71, 55}));
    // Three events of that list show up here: 17 hides "VolumeScene", 10 shows "ParallaxScene" and
    // 5 selects "Kamera1".
    EXPECT_FALSE(scene.findNode("VolumeScene")->isEnabled());
    EXPECT_TRUE(scene.findNode("ParallaxScene")->isEnabled());
    EXPECT_EQ(schema.getCamera(), scene.findNode("Kamera1"));
    // The light stands at "Licht1", casts shadows and lights the scene.
    EXPECT_EQ(scene.light, &demo.sceneLight);
    EXPECT_TRUE(scene.lightingEnabled);
    EXPECT_TRUE(demo.sceneLight.castsShadows());
    // Both sides are the transformation object itself, so the light's camera follows "Licht1"
    // instead of holding a copy of its position.
    EXPECT_EQ(demo.sceneLight.getCamera()->getTransformation(),
              scene.findNode("Licht1")->getTransformation());
    auto* floor = dynamic_cast<moRenderableMesh*>(scene.findNode("boden2"));
    // The static_cast relies on the floor having a moMaterialTexture. Its ambient factor is 0.8 at
    // the start of the script and stays so until event 32 lowers it to 0.4.
    EXPECT_EQ(static_cast<moMaterialTexture*>(floor->getMaterial())->getAmbientFactor().x, 0.8f);
    EXPECT_FALSE(
        dynamic_cast<moRenderableMesh*>(scene.findNode("sky1"))->getMaterial()->usesLight());

    // What the builders made.
    EXPECT_EQ(demo.swarmSize, 100);
    EXPECT_EQ(demo.swarm.getMemberCount(), 100u);
    EXPECT_TRUE(demo.swarm.isActive());
    EXPECT_EQ(demo.parallaxHeight.getSources().size(), 100u);
    EXPECT_EQ(demo.parallaxHeight.getImpulseQuadCount(), 100);
    // These two sizes are asserted, not just expected, because the loop below indexes both vectors
    // up to 99.
    ASSERT_EQ(demo.swarmPaths.size(), 100u);
    ASSERT_EQ(demo.swarmTubes.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        // Paths and tubes exist from the first run on but stand idle at time 0: no path records
        // and no tube computes its mesh.
        EXPECT_FALSE(demo.swarmPaths[i]->isTracking());
        EXPECT_FALSE(demo.swarmTubes[i]->isCalculating());
        EXPECT_EQ(demo.swarmTubes[i]->getParent(), nullptr); // not in the scene graph yet
        EXPECT_EQ(demo.swarmTubes[i]->getSliceCount(), 300);
    }
    // Equal names collapse in a set, so 100 entries prove 100 different names. The lookup by name
    // below depends on that, since a doubled name could find another member's node.
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.insert(moDemoScene::swarmMemberName(i));
    EXPECT_EQ(names.size(), 100u);
    moNode* member12 = scene.findNode(moDemoScene::swarmMemberName(12));
    ASSERT_NE(member12, nullptr);
    // The node carries the very transformation the swarm hands out for member 12, so moving the
    // member moves the node without any copying.
    EXPECT_EQ(member12->getTransformation(), demo.swarm.getMember(12));
    // The swarm cannot be built without this template, as the test without it shows, yet the
    // template node itself ends up switched off.
    EXPECT_FALSE(scene.findNode("swarmchef")->isEnabled());

    // Sphere 3: under "spheres", at local (-6, 0, -13.5), marble B, its obstacle.
    moNode* group = scene.findNode("spheres");
    // Asserted because the checks below reach up to index 8.
    ASSERT_EQ(demo.spheres.size(), 9u);
    EXPECT_EQ(demo.spheres[3]->getParent(), group);
    EXPECT_EQ(demo.spheres[3]->getMaterial(), &demo.marbleB);
    EXPECT_EQ(demo.spheres[4]->getMaterial(), &demo.marbleA);
    EXPECT_EQ(demo.spheres[8]->getMaterial(), &demo.redMaterial);
    const moVec3 local = translationOf(*demo.sphereTransformations[3]->getLocalMatrix());
    EXPECT_EQ(local.x, -6.0f);
    EXPECT_EQ(local.y, 0.0f);
    EXPECT_EQ(local.z, -13.5f);
    // Its world place: the group's translation and its own.
    group->getTransformation()->update();
    demo.sphereTransformations[3]->update();
    const moVec3 world = translationOf(*demo.sphereTransformations[3]->getMatrix());
    EXPECT_EQ(world.x, -6.0f);
    EXPECT_EQ(world.y, 11.5f);
    EXPECT_EQ(world.z, -143.5f);
    // Obstacle i belongs to sphere i and holds the world position, not the local one, because the
    // swarm does not know the "spheres" group.
    const SwarmObstacle& o3 = demo.swarm.getObstacle(3);
    EXPECT_EQ(o3.position.x, -6.0f);
    EXPECT_EQ(o3.position.y, 11.5f);
    EXPECT_EQ(o3.position.z, -143.5f);
    EXPECT_EQ(o3.outerRadius, 5.0f);
    EXPECT_EQ(o3.innerRadius, 3.5f);

    // The head and its three splines hang under "VolumeScene".
    ASSERT_NE(demo.volumeHead, nullptr);
    EXPECT_EQ(demo.volumeHead->getParent(), scene.findNode("VolumeScene"));
    EXPECT_EQ(demo.headTubes.size(), 3u);
    EXPECT_EQ(demo.headPaths.size(), 3u);

    // Five octopi: 120 arm splines of 5 points from the head; the octopus
    // obstacles come after the nine spheres, in the table's order.
    ASSERT_EQ(demo.octopusSplines.size(), 120u);
    ASSERT_EQ(demo.octopusTubes.size(), 120u);
    for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_NE(demo.octopi[k], nullptr);
        EXPECT_EQ(demo.octopi[k]->getName(), "Octopus" + std::to_string(k + 1));
        // A kinematic body ignores gravity and contact forces, so the head goes where it is put.
        EXPECT_TRUE(demo.octopi[k]->getHeadActor()->readBodyFlag(moBodyKinematic));
        // Impulse k must act on the head of octopus k; both arrays share the index.
        EXPECT_EQ(demo.rotateImpulses[k].actor, demo.octopi[k]->getHeadActor());
        const moVec3 head =
            translationOf(*demo.octopi[k]->getSegmentTransformation(0, 0)->getLocalMatrix());
        // With 120 splines for 5 octopi, octopus k owns the 24 from k * 24 on; octopus 2, for
        // example, starts at spline 48. The first control point of such a spline sits at the head.
        const moVec3 first = demo.octopusSplines[k * 24]->getControlPoint(0).position;
        EXPECT_NEAR(first.x, head.x, 1e-3f);
        EXPECT_NEAR(first.z, head.z, 1e-3f);
    }
    for (moTransformationsSpline* spline : demo.octopusSplines)
        EXPECT_EQ(spline->getControlPointCount(), 5);
    // Nine spheres and five octopi make 14, so octopus k is obstacle 9 + k and the last one is 13.
    ASSERT_EQ(demo.swarm.getObstacleCount(), 14u);
    const float octopusHeads[5][2] = {{0, -590}, {0, -610}, {-20, -580}, {-20, -600}, {-20, -620}};
    for (unsigned k = 0; k < 5; ++k) {
        EXPECT_EQ(demo.swarm.getObstacle(9 + k).position.x, octopusHeads[k][0]);
        EXPECT_EQ(demo.swarm.getObstacle(9 + k).position.z, octopusHeads[k][1]);
        EXPECT_EQ(demo.swarm.getObstacle(9 + k).innerRadius, 3.0f);
    }

    // The tunnel's 23 floating cells and the shell's 488 held cubes.
    ASSERT_EQ(demo.tunnelBodies.size(), 23u);
    for (moPhysXTransformation* cell : demo.tunnelBodies) {
        // Without gravity the cells float but remain dynamic bodies, unlike the shell's cubes,
        // which are kinematic.
        EXPECT_TRUE(cell->getActor()->readBodyFlag(moBodyDisableGravity));
        EXPECT_EQ(cell->getNode()->getParent(), scene.findNode("TunnelScene"));
    }
    const moPhysicsVec cell0 = demo.tunnelBodies[0]->getActor()->getGlobalPose().t;
    EXPECT_EQ(cell0.x, 30.0f);
    EXPECT_EQ(cell0.z, -595.0f);
    ASSERT_EQ(demo.cubeBodies.size(), 488u);
    ASSERT_NE(demo.cubeNode, nullptr);
    EXPECT_EQ(demo.cubeNode->getName(), "physicalCubeNode");
    EXPECT_EQ(demo.cubeNode->getChildren().size(), 488u);
    for (moPhysXTransformation* cube : demo.cubeBodies)
        EXPECT_TRUE(cube->getActor()->readBodyFlag(moBodyKinematic));
}

// buildCubes is called directly, without a run. The shell stands rotated in the world, so the test
// takes the cubes back into shell space, where the walls lie along the axes and can be compared
// with plain numbers.
TEST_F(DemoSceneTest, CubeShellWallsSitWhereTheShellMatrixPutsThem) {
    addTemplates();
    moDemoScene demo;
    demo.buildCubes();
    ASSERT_EQ(demo.cubeBodies.size(), 488u);
    // The shell matrix W and its inverse, to read positions in shell space.
    dx::Matrix rx, ry, tr, shell, inverse;
    dx::matrixRotationX(&rx, 2.34f);
    dx::matrixRotationY(&ry, 0.213f);
    dx::matrixTranslation(&tr, 470.0f, 103.0f, -1030.0f);
    // With row vectors the left factor acts first: the shell turns about x, then y, around its own
    // centre, and is moved to (470, 103, -1030) last. Another order would swing the centre around
    // the world origin.
    dx::matrixMultiply(&shell, &rx, &ry);
    dx::matrixMultiply(&shell, &shell, &tr);
    dx::matrixInverse(&inverse, nullptr, &shell);
    auto inShell = [&](std::size_t i) {
        const moPhysicsVec p = demo.cubeBodies[i]->getActor()->getGlobalPose().t;
        const dx::Vec3 world{p.x, p.y, p.z};
        dx::Vec4 local;
        // The position is transformed as a point with w = 1, so the inverse also takes the shell's
        // translation away.
        dx::vec3Transform(&local, &world, &inverse);
        return local;
    };
    // Wall 1's first cube: (-4.5, -4.5, -4.5) of the shell.
    const dx::Vec4 first = inShell(0);
    EXPECT_NEAR(first.x, -4.5f, 1e-3f);
    EXPECT_NEAR(first.y, -4.5f, 1e-3f);
    EXPECT_NEAR(first.z, -4.5f, 1e-3f);
    // Wall 3 (cubes 200..279): x = -4.5, y from the rows -3.5..3.5, z -4.5..4.5.
    float yMin = 1e9f, yMax = -1e9f, zMin = 1e9f, zMax = -1e9f;
    for (std::size_t i = 200; i < 280; ++i) {
        const dx::Vec4 p = inShell(i);
        EXPECT_NEAR(p.x, -4.5f, 1e-3f) << i;
        yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z);
    }
    EXPECT_NEAR(yMin, -3.5f, 1e-3f);
    EXPECT_NEAR(yMax, 3.5f, 1e-3f);
    EXPECT_NEAR(zMin, -4.5f, 1e-3f);
    EXPECT_NEAR(zMax, 4.5f, 1e-3f);
    // One cube for every place of the closed shell, none twice.
    std::set<std::tuple<int, int, int>> places;
    for (std::size_t i = 0; i < demo.cubeBodies.size(); ++i) {
        const dx::Vec4 p = inShell(i);
        places.insert({static_cast<int>(std::lround(p.x * 2)),
                       static_cast<int>(std::lround(p.y * 2)),
                       static_cast<int>(std::lround(p.z * 2))});
    }
    // A solid block has 10 * 10 * 10 places and its hollow 8 * 8 * 8, which leaves 1000 - 512 =
    // 488 for the shell.
    EXPECT_EQ(places.size(), 488u);
}

// A rotation about z by theta takes the y axis to (-sin theta, cos theta, 0). For -104.281 degrees
// that is about (0.969, -0.247, 0), which the second column must hold.
TEST(DemoTunnel, CapsuleAxisIsTheRotatedYAxis) {
    // Capsule 1, turned by -104.281 degrees (as a 32-bit float of radians).
    const moActorDesc capsule = moDemoScene::tunnelCapsuleDesc(0);
    // The angle is worked out in double and narrowed once. The exact comparisons below hold only
    // if the demo's own angle rounds to the same float.
    const float theta = static_cast<float>(-104.281 * 3.14159265358979323846 / 180.0);
    EXPECT_EQ(capsule.globalPose.m[0][1], -std::sin(theta)); // second column: the axis
    EXPECT_EQ(capsule.globalPose.m[1][1], std::cos(theta));
    EXPECT_NEAR(capsule.globalPose.m[0][1], 0.969f, 1e-3f);
    EXPECT_NEAR(capsule.globalPose.m[1][1], -0.247f, 1e-3f);
    EXPECT_EQ(capsule.globalPose.m[2][1], 0.0f);
    EXPECT_EQ(capsule.globalPose.t.z, -666.227f);
    ASSERT_EQ(capsule.shapes.size(), 1u);
    EXPECT_EQ(capsule.shapes[0].type, moShapeType::capsule);
    EXPECT_EQ(capsule.shapes[0].radius, 50.0f);
    EXPECT_EQ(capsule.shapes[0].height, 50.0f);
    EXPECT_FALSE(capsule.hasBody);
}

TEST_F(DemoSceneTest, ClockFiresEntriesBehindLaterOnesWithThemAndEndsWithTheClose) {
    // The script alone (first runs skipped), on an empty scene, which says
    // what it misses.
    testing::internal::CaptureStderr();
    struct Case {
        float start, step;
        std::vector<int> events;
    };
    const Case cases[] = {
        // 50 and 18 (109, 109.1) stand behind 31 (112), and fire after it.
        {111.8f, 0.5f, {31, 50, 18, 17, 32, 34, 36}},
        // 20 (139) stands behind 38 (139.52).
        {139.0f, 0.6f, {38, 20}},
        {256.9f, 0.2f, {67}},
    };
    for (const Case& c : cases) {
        moDemoScene fresh;
        fresh.firstRun = false;
        // The first run puts the clock at the start time and fires the backlog up to it. The list
        // is cleared afterwards, so that what remains comes from the single step that follows.
        fresh.setStartTime(c.start);
        run(fresh);
        fired.clear();
        frameTime = c.step;
        run(fresh);
        EXPECT_EQ(fired, c.events) << c.start;
    }
    // After 67 the script is empty; the close was asked for once.
    EXPECT_EQ(framework.closeRequests, 1);
    moDemoScene last;
    last.firstRun = false;
    last.setStartTime(257.0f);
    run(last);
    EXPECT_TRUE(last.timeline.empty());
    fired.clear();
    // Even a very long step fires nothing once the list is empty; the script does not start again.
    frameTime = 100.0f;
    run(last);
    EXPECT_TRUE(fired.empty());
    testing::internal::GetCapturedStderr();
}

TEST_F(DemoSceneTest, HoldingSpaceLogsTheTimeOncePerPress) {
    moDemoScene demo;
    demo.firstRun = false;
    demo.setStartTime(3.0f);
    LogCapture log;
    testing::internal::CaptureStderr();
    // Steps of 0.25 are exact in binary, so the clock prints as exactly 3.500000. The first run
    // lands on 3.0 without adding a step, the second on 3.25.
    frameTime = 0.25f;
    auto frames = [&](int n, bool space) {
        keyState[0x20] = space;
        for (int i = 0; i < n; ++i)
            run(demo);
    };
    frames(2, false);
    frames(5, true); // pressed at 3.5, held to 4.5
    frames(1, false);
    frames(3, true); // pressed again at 5.0
    EXPECT_EQ(log.count("3.500000"), 1);
    EXPECT_EQ(log.count("5.000000"), 1);
    // 3.75 and 5.25 are the second frames of the two presses; the key is still down there, so
    // nothing new is logged.
    EXPECT_EQ(log.count("3.750000"), 0);
    EXPECT_EQ(log.count("5.250000"), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(DemoSceneTest, SceneWithoutSwarmChefOrOctopusTemplatesStillPlays) {
    // The names listed are the templates left out of the scene.
    addTemplates({"swarmchef", "octopuscenter", "octopusarm", "Kamera1", "WuerfelScene"});
    moDemoScene demo;
    testing::internal::CaptureStderr();
    // The first run builds what it can; the three that follow start the clock and fire events
    // which ask for nodes such as "Kamera1".
    run(demo);
    for (int i = 0; i < 3; ++i)
        run(demo);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(demo.swarmSize, 0);
    EXPECT_FALSE(demo.swarm.isActive());
    EXPECT_TRUE(demo.swarmPaths.empty());
    EXPECT_TRUE(demo.octopusSplines.empty());
    EXPECT_EQ(demo.octopi[0], nullptr);
    EXPECT_TRUE(demo.cubeBodies.empty());
    EXPECT_EQ(demo.tunnelBodies.size(), 23u); // what does not need them is built
    EXPECT_EQ(demo.headTubes.size(), 3u);
    // One line for each missing node, however often it is asked for.
    for (const char* name : {"\"swarmchef\"", "\"octopuscenter\"", "\"octopusarm\"",
                             "\"WuerfelScene\"", "\"Kamera1\""}) {
        const auto at = err.find(name);
        EXPECT_NE(at, std::string::npos) << name << "\n" << err;
        // The search goes on behind the first hit, so a second message would be found. If the name
        // was not found at all, at + 1 wraps to 0 and the search simply runs from the start again.
        EXPECT_EQ(err.find(name, at + 1), std::string::npos) << name << "\n" << err;
    }
    EXPECT_NE(demo.demoTime, -1.0f); // playing
}

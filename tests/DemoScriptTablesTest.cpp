// What the script's events set, as tables written out here: a wrong value
// in the demo's code shows as a wrong row.
#include "geometry/moRenderableSphere.h"
#include "physics/moRotateImpulseOctopus.h"
#include "render/moASchema.h"
#include "scene/moStaticTransformation.h"
#include "support/DemoSceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests below send events straight to handleTimelineEvent, without moving the clock, so a row
// shows the effect of its own event on top of the state left by the events at 0.
class DemoScriptTablesTest : public DemoSceneFixture {
protected:
    // A demo built over the template scene and started (its script at 0 fired).
    void build(moDemoScene& demo) {
        // The templates must be there before the first run, which builds from them. That run fires
        // nothing; the second starts the clock at 0.
        addTemplates();
        run(demo);
        run(demo);
    }
};

// Translation stands in the fourth row of the matrix.
moVec3 translationOf(const moMatrix& m) {
    return moVec3(m.matrix.m[3][0], m.matrix.m[3][1], m.matrix.m[3][2]);
}

} // namespace

// The rows run in order on one demo, and the two last columns carry over: event 32 lowers the
// ambient factor to 0.4 and the rows behind it still expect 0.4. Only 51 changes the side offset.
TEST_F(DemoScriptTablesTest, CameraEventsSetCameraLightFloorAmbientAndSideOffset) {
    moDemoScene demo;
    build(demo);
    struct Row {
        int event;
        const char* camera;
        const char* lightCamera;
        float floorAmbient; // after the event
        float sideOffset;   // after the event
    };
    // The ambient factor and side offset are read from the started demo, so rows that use them
    // state that the event leaves the value alone.
    const float before =
        dynamic_cast<moMaterialTexture*>(
            dynamic_cast<moARenderableNode*>(scene.findNode("boden2"))->getMaterial())
            ->getAmbientFactor()
            .x;
    const float side = demo.sceneLight.getSideOffset();
    const Row rows[] = {
        {5, "Kamera1", "Licht1", before, side}, {6, "Kamera2", "Licht1", before, side},
        {9, "Kamera3", "Licht2", before, side}, {32, "Kamera4", "Licht3", 0.4f, side},
        {47, "Kamera5", "Licht4", 0.4f, side},  {48, "Kamera6", "Licht5", 0.4f, side},
        {51, "Kamera7", "Licht6", 0.4f, 2.0f},
    };
    // If the offset were 2 already, the row for event 51 would pass without the event doing
    // anything.
    EXPECT_NE(side, 2.0f);
    for (const Row& r : rows) {
        demo.handleTimelineEvent(r.event);
        EXPECT_EQ(schema.getCamera(), scene.findNode(r.camera)) << r.event;
        EXPECT_EQ(demo.sceneLight.getCamera()->getTransformation(),
                  scene.findNode(r.lightCamera)->getTransformation())
            << r.event;
        const auto* floor = dynamic_cast<moMaterialTexture*>(
            dynamic_cast<moARenderableNode*>(scene.findNode("boden2"))->getMaterial());
        EXPECT_EQ(floor->getAmbientFactor().x, r.floorAmbient) << r.event;
        EXPECT_EQ(floor->getAmbientFactor().z, r.floorAmbient) << r.event;
        EXPECT_EQ(demo.sceneLight.getSideOffset(), r.sideOffset) << r.event;
    }
}

// Events 10 to 27 come in pairs, the even one showing a group and the odd one after it hiding the
// same group. "spheres" has its own pair, 14 and 15, apart from "SphereScene".
TEST_F(DemoScriptTablesTest, PartSwitchesShowAndHideTheirGroups) {
    moDemoScene demo;
    build(demo);
    struct Row {
        int event;
        const char* part;
        bool shown;
    };
    const Row rows[] = {
        {10, "ParallaxScene", true},   {11, "ParallaxScene", false},   {12, "SphereScene", true},
        {13, "SphereScene", false},    {14, "spheres", true},          {15, "spheres", false},
        {16, "VolumeScene", true},     {17, "VolumeScene", false},     {18, "OctopusScene", true},
        {19, "OctopusScene", false},   {20, "TunnelScene", true},      {21, "TunnelScene", false},
        {22, "StroemungsScene", true}, {23, "StroemungsScene", false}, {24, "WuerfelScene", true},
        {25, "WuerfelScene", false},   {26, "EndeScene", true},        {27, "EndeScene", false},
    };
    for (const Row& r : rows) {
        // The opposite first, so that each row shows its own effect.
        scene.findNode(r.part)->setEnabled(!r.shown);
        demo.handleTimelineEvent(r.event);
        EXPECT_EQ(scene.findNode(r.part)->isEnabled(), r.shown) << r.event;
    }
}

TEST_F(DemoScriptTablesTest, FadeEventsSetColourAndDuration) {
    moDemoScene demo;
    build(demo);
    struct Row {
        int event;
        float red, green, blue, duration; // a negative duration fades out
    };
    const Row rows[] = {
        {7, 1.0f, 1.0f, 1.0f, 3.0f},   {8, 1.0f, 1.0f, 1.0f, -1.0f}, {28, 1.0f, 1.0f, 1.0f, 0.15f},
        {29, 1.0f, 1.0f, 1.0f, -0.5f}, {66, 0.0f, 0.0f, 0.0f, 3.0f},
    };
    for (const Row& r : rows) {
        // Colour and duration start at values that no row expects, so an event that forgets one of
        // them fails instead of passing on what the previous row left.
        demo.fade.setColor(0.5f, 0.25f, 0.125f);
        demo.fade.setDuration(99.0f);
        demo.handleTimelineEvent(r.event);
        const moVec4& c = demo.fade.getColor();
        EXPECT_EQ(c.x, r.red) << r.event;
        EXPECT_EQ(c.y, r.green) << r.event;
        EXPECT_EQ(c.z, r.blue) << r.event;
        EXPECT_EQ(demo.fade.getDuration(), r.duration) << r.event;
    }
}

TEST_F(DemoScriptTablesTest, RotationEventsSetEveryOctopusImpulsesSpeeds) {
    moDemoScene demo;
    build(demo);
    struct Row {
        int event;
        float x, y, z;
    };
    const Row rows[] = {
        {36, 2.0f, 0.0f, 0.0f},
        {37, 0.0f, 2.0f, 0.0f},
        {38, 0.0f, 0.0f, 2.0f},
        {39, 2.0f, 2.0f, 0.0f},
    };
    for (const Row& r : rows) {
        // Rows expect 0 for the axes they do not turn, so the speeds start at -1: the event has to
        // set the idle axes to 0 too, not merely the turning ones.
        for (moRotateImpulseOctopus& impulse : demo.rotateImpulses)
            impulse.setSpeeds(-1.0f, -1.0f, -1.0f);
        demo.handleTimelineEvent(r.event);
        for (std::size_t k = 0; k < demo.rotateImpulses.size(); ++k) {
            const moRotateImpulseOctopus& impulse = demo.rotateImpulses[k];
            EXPECT_EQ(impulse.speedX, r.x) << r.event << " octopus " << k;
            EXPECT_EQ(impulse.speedY, r.y) << r.event << " octopus " << k;
            EXPECT_EQ(impulse.speedZ, r.z) << r.event << " octopus " << k;
        }
    }
}

// The grid has three columns in x and three spheres in each, 15 apart both ways. The middle column
// is shifted by half a step in z: -21 + 7.5 = -13.5.
TEST_F(DemoScriptTablesTest, NineSpheresStandInTheirGridWithTheirMaterialsAndObstacles) {
    moDemoScene demo;
    build(demo);
    enum Material { red, marbleA, marbleB };
    struct Row {
        float x, z; // local, under "spheres" at (0, 11.5, -130)
        Material material;
    };
    const Row rows[] = {
        {-21.0f, -21.0f, red},    {-21.0f, -6.0f, red},   {-21.0f, 9.0f, red},
        {-6.0f, -13.5f, marbleB}, {-6.0f, 1.5f, marbleA}, {-6.0f, 16.5f, red},
        {9.0f, -21.0f, red},      {9.0f, -6.0f, red},     {9.0f, 9.0f, red},
    };
    ASSERT_EQ(demo.spheres.size(), 9u);
    // At least nine, not exactly nine, because the octopi add their own obstacles behind those of
    // the spheres.
    ASSERT_GE(demo.swarm.getObstacleCount(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const Row& r = rows[i];
        const moVec3 local = translationOf(*demo.sphereTransformations[i]->getLocalMatrix());
        EXPECT_EQ(local.x, r.x) << i;
        EXPECT_EQ(local.y, 0.0f) << i;
        EXPECT_EQ(local.z, r.z) << i;
        EXPECT_EQ(demo.spheres[i]->getRadius(), 3.0f) << i;
        // Red is the default and the two marbles are the exceptions. Addresses are compared, so
        // the spheres must use the demo's own material objects and not copies.
        const moAMaterial* expected = &demo.redMaterial;
        if (r.material == marbleA)
            expected = &demo.marbleA;
        else if (r.material == marbleB)
            expected = &demo.marbleB;
        EXPECT_EQ(demo.spheres[i]->getMaterial(), expected) << i;
        const SwarmObstacle& o = demo.swarm.getObstacle(static_cast<unsigned>(i));
        EXPECT_EQ(o.position.x, r.x) << i;
        EXPECT_EQ(o.position.y, 11.5f) << i;
        // Obstacles are in world space, so the group's -130 is added: sphere 0 stands at -21 - 130
        // = -151. Its x stays as it is, since the group stands at x = 0.
        EXPECT_EQ(o.position.z, r.z - 130.0f) << i;
        EXPECT_EQ(o.outerRadius, 5.0f) << i;
        EXPECT_EQ(o.innerRadius, 3.5f) << i;
    }
}

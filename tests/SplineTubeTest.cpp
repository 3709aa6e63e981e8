// The spline tube: baking the spline's frames into its texture, the
// calculate command's lifetime, and a straight tube drawn bent along a
// known curve.
#include "core/moResourceManagers.h"
#include "geometry/moBoxNode.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "geometry/moVertex.h"
#include "import/moCmdLoadFBXScene.h"
#include "math/moMatrix.h"
#include "math/moSpline.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialNo.h"
#include "scene/moLight.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moStdTransformation.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/PictureRig.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"
#include "support/ScratchDirectory.h"
#include "support/SourceTreeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace fs = std::filesystem;

namespace {

constexpr float quarter = std::numbers::pi_v<float> / 2.0f;

// A quarter circle of radius r round the origin in the xz plane, from +x
// (u = 0) to +z (u = 1); one point beyond each end shapes the ends.
void quarterCircle(moSpline& spline, float r) {
    for (int i = -1; i <= 9; ++i) {
        const float a = quarter * static_cast<float>(i) / 8.0f;
        moSplineControlPoint p;
        p.parameter = static_cast<float>(i) / 8.0f;
        p.position.set(r * std::cos(a), 0.0f, r * std::sin(a));
        spline.addControlPoint(p);
    }
}

// A straight tube along z from 0 to `length`: `rings` rings of `sides` vertices.
void straightTube(moMesh& mesh, float radius, int rings, int sides, float length = 1.0f) {
    std::vector<moVertex> store(static_cast<std::size_t>(rings * sides));
    std::vector<moVertex*> vertices;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / sides;
            moVertex& v = store[static_cast<std::size_t>(r * sides + s)];
            v.setFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
            v.position.set(radius * std::cos(a), radius * std::sin(a),
                           length * static_cast<float>(r) / static_cast<float>(rings - 1));
            v.normal.set(std::cos(a), std::sin(a), 0.0f);
            vertices.push_back(&v);
        }
    }
    std::vector<std::uint16_t> indices;
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const auto at = [&](int ring, int side) {
                return static_cast<std::uint16_t>(ring * sides + (side % sides));
            };
            indices.insert(indices.end(), {at(r, s), at(r + 1, s), at(r, s + 1), at(r, s + 1),
                                           at(r + 1, s), at(r + 1, s + 1)});
        }
    }
    mesh.createMesh(vertices, indices);
}

class SplineTubeTest : public SourceTreeFixture {
protected:
    // The baked frame texture's rows as 16 floats each.
    static std::vector<std::array<float, 16>> frames(moRenderableSplineTubeMesh& tube) {
        std::vector<std::array<float, 16>> rows;
        moDeviceTexture* texture = tube.getFrameTexture();
        D3DLOCKED_RECT locked{};
        if (texture == nullptr || texture->LockRect(0, &locked, D3DLOCK_READONLY) != D3D_OK)
            return rows;
        for (int i = 0; i < texture->getHeight(); ++i) {
            std::array<float, 16> row{};
            std::memcpy(row.data(),
                        static_cast<const std::uint8_t*>(locked.pBits) + i * locked.Pitch,
                        sizeof row);
            rows.push_back(row);
        }
        texture->UnlockRect(0);
        return rows;
    }
    static std::array<float, 16> frameAt(const moSpline& spline, float u) {
        moMatrix m;
        spline.evaluateFrame(m, u);
        std::array<float, 16> row{};
        std::memcpy(row.data(), m.matrix.m, sizeof row);
        return row;
    }
};

} // namespace

TEST_F(SplineTubeTest, BakesOneFramePerSliceFromStartToEnd) {
    moSpline spline;
    quarterCircle(spline, 5.0f);
    moRenderableSplineTubeMesh tube;
    tube.setSpline(&spline);
    tube.setSliceCount(2);
    tube.prepareFrameTexture(); // at once, before any bake
    ASSERT_NE(tube.getFrameTexture(), nullptr);
    EXPECT_EQ(tube.getFrameTexture()->getWidth(), 4);
    EXPECT_EQ(tube.getFrameTexture()->getHeight(), 2);
    tube.calculate();
    auto rows = frames(tube);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], frameAt(spline, 0.0f));
    EXPECT_EQ(rows[1], frameAt(spline, 1.0f));
    EXPECT_NEAR(rows[0][12], 5.0f, 1e-4); // the curve's start, (5, 0, 0)
    EXPECT_NEAR(rows[1][14], 5.0f, 1e-4); // its end, (0, 0, 5)

    // A new count makes a new texture of that height; u steps by 1 / (n - 1).
    tube.setSliceCount(5);
    tube.calculate();
    rows = frames(tube);
    ASSERT_EQ(rows.size(), 5u);
    float u = 0.0f;
    for (const auto& row : rows) {
        EXPECT_EQ(row, frameAt(spline, u)) << u;
        u += 0.25f;
    }
}

TEST_F(SplineTubeTest, TooFewSlicesAreRefusedAndNothingIsDrawn) {
    moSpline spline;
    quarterCircle(spline, 5.0f);
    for (int count : {1, 0, -3}) {
        LogCapture log;
        moRenderableSplineTubeMesh tube;
        tube.setSpline(&spline);
        tube.setSliceCount(count);
        tube.calculate();
        tube.render();
        EXPECT_EQ(tube.getFrameTexture(), nullptr) << count;
        EXPECT_EQ(log.lines.size(), 1u) << count;
    }
}

TEST_F(SplineTubeTest, CalculatesEveryFrameWhileStarted) {
    moSpline spline;
    quarterCircle(spline, 5.0f);
    moRenderableSplineTubeMesh tube;
    tube.setSpline(&spline);
    tube.setSliceCount(3);
    tube.startCalculating(); // from the next frame on
    runSceneFrame(scene);
    EXPECT_EQ(tube.getFrameTexture(), nullptr);
    runSceneFrame(scene);
    ASSERT_NE(tube.getFrameTexture(), nullptr);
    // Move the curve: the next frame bakes the new place.
    spline.changeControlPoint(5, moVec3(0, 7, 0), moVec3(), moVec3());
    runSceneFrame(scene);
    EXPECT_EQ(frames(tube)[1], frameAt(spline, 0.5f));
    tube.stopCalculating();
    runSceneFrame(scene); // the queued bake runs once more, then stops
    spline.changeControlPoint(5, moVec3(0, -7, 0), moVec3(), moVec3());
    runSceneFrame(scene);
    EXPECT_NE(frames(tube)[1], frameAt(spline, 0.5f));
}

TEST_F(SplineTubeTest, StraightTubesAreDrawnAlongTheirCurves) {
    PictureRig rig(pictureSize(128), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    // Three curves: a quarter circle of radius 5 round the origin (+x to +z),
    // an S in the -x -z quarter and a rising coil in the -x +z quarter.
    moSpline arc, wave, coil;
    quarterCircle(arc, 5.0f);
    for (int i = -1; i <= 17; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        moSplineControlPoint p;
        p.parameter = t;
        p.position.set(-1.5f - 6.0f * t, 0.0f, -4.0f + 2.5f * std::sin(6.2832f * t));
        wave.addControlPoint(p);
        p.position.set(-4.0f + 2.5f * std::cos(9.0f * t), 4.0f * t,
                       4.0f + 2.5f * std::sin(9.0f * t));
        coil.addControlPoint(p);
    }
    moMesh mesh;
    straightTube(mesh, 0.45f, 64, 8);
    moMaterialNo material;
    moStdTransformation place; // identity
    moRenderableSplineTubeMesh tubes[3];
    moSpline* splines[3] = {&arc, &wave, &coil};
    for (int i = 0; i < 3; ++i) {
        tubes[i].setMesh(&mesh);
        tubes[i].setTransformation(&place);
        tubes[i].setMaterial(&material);
        tubes[i].setSpline(splines[i]);
        tubes[i].setSliceCount(100);
        rig.scene.getRootNode()->addChild(&tubes[i]);
    }
    rig.start();
    for (auto& tube : tubes)
        tube.startCalculating();

    const auto picture = rig.look(moVec3(0.0f, 30.0f, -1.0f), moVec3(0.0f, 0.0f, 0.0f));
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES"))
        moWritePng((fs::path(out) / "tubes.png").string(), rig.size(), rig.size(), picture);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // Along the arc, from just after its start to just before its end, a
    // tube is drawn; the straight line between its ends, and the tubes' own
    // unbent place (z 0 ... 1 at the origin), are not.
    for (float along : {0.03f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 0.97f}) {
        const float a = quarter * along;
        EXPECT_TRUE(rig.drawn(picture, rig.project(moVec3(5 * std::cos(a), 0, 5 * std::sin(a)))))
            << "arc at " << along;
    }
    EXPECT_FALSE(rig.drawn(picture, rig.project(moVec3(2.5f, 0, 2.5f)))) << "chord middle";
    EXPECT_FALSE(rig.drawn(picture, rig.project(moVec3(0, 0, 0.5f)))) << "unbent tube";
    EXPECT_LT(rig.covered(picture), 0.3);
}

// The scene file's own tube meshes, bent along a quarter circle with the
// slice counts the demo bakes: they follow the arc (a mesh with one segment
// along z was a straight rod between the arc's ends).
TEST_F(SplineTubeTest, TheScenesTubeMeshesFollowTheirCurves) {
    const fs::path file = scratchDirectory("tube-scene") / "demoscene.fbx";
    const std::string command = std::string(MORROWLIGHT_BUILD_SCENE) + " --out " + file.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    PictureRig rig(pictureSize(160), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moScene loaded;
    moCmdLoadFBXScene load;
    load.setFileName(file.string());
    load.setScene(&loaded);
    load.execute();
    struct Case {
        const char* node;
        int slices;
    };
    const Case cases[] = {{"spline1", 300}, {"octopusarm", 20}};
    moSpline arc;
    quarterCircle(arc, 4.0f);
    moMaterialNo material;
    moStdTransformation place; // identity
    moRenderableSplineTubeMesh tubes[2];
    for (std::size_t i = 0; i < 2; ++i) {
        auto* source =
            dynamic_cast<moRenderableMesh*>(loaded.getRootNode()->findNode(cases[i].node));
        ASSERT_NE(source, nullptr) << cases[i].node;
        ASSERT_NE(source->getMesh(), nullptr) << cases[i].node;
        tubes[i].setMesh(source->getMesh());
        tubes[i].setTransformation(&place);
        tubes[i].setMaterial(&material);
        tubes[i].setSpline(&arc);
        tubes[i].setSliceCount(cases[i].slices);
        rig.scene.getRootNode()->addChild(&tubes[i]);
    }
    rig.start();
    for (auto& tube : tubes)
        tube.startCalculating();
    for (std::size_t i = 0; i < 2; ++i) {
        const char* node = cases[i].node;
        tubes[i].setEnabled(true);
        tubes[1 - i].setEnabled(false);
        const auto picture = rig.look(moVec3(2.0f, 9.0f, 1.0f), moVec3(2.0f, 0.0f, 2.0f));
        if (const char* out = std::getenv("MORROWLIGHT_PICTURES"))
            moWritePng((fs::path(out) / (std::string("tube_") + node + ".png")).string(),
                       rig.size(), rig.size(), picture);
        const float a = quarter / 2.0f;
        EXPECT_TRUE(rig.drawn(picture, rig.project(moVec3(4 * std::cos(a), 0, 4 * std::sin(a)))))
            << node << ": the arc's middle";
        EXPECT_FALSE(rig.drawn(picture, rig.project(moVec3(2.0f, 0, 2.0f))))
            << node << ": the chord's middle";
    }
}

// A tube mesh with no length along z (one ring) cannot bend: it is drawn at
// the spline's first frame, with one log line, and never as NaN vertices.
TEST_F(SplineTubeTest, AFlatTubeMeshIsDrawnAtTheFirstFrame) {
    PictureRig rig(pictureSize(96), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMesh mesh;
    straightTube(mesh, 0.8f, 2, 12, 0.0f); // both rings at z 0
    moSpline arc;
    quarterCircle(arc, 4.0f);
    moMaterialNo material;
    moStdTransformation place;
    moRenderableSplineTubeMesh tube;
    tube.setName("flat");
    tube.setMesh(&mesh);
    tube.setTransformation(&place);
    tube.setMaterial(&material);
    tube.setSpline(&arc);
    tube.setSliceCount(10);
    rig.scene.getRootNode()->addChild(&tube);
    rig.start();
    tube.startCalculating();
    LogCapture log;
    rig.look(moVec3(2.0f, 9.0f, 1.0f), moVec3(2.0f, 0.0f, 2.0f));
    const auto picture = rig.look(moVec3(2.0f, 9.0f, 1.0f), moVec3(2.0f, 0.0f, 2.0f));
    EXPECT_EQ(log.count("moRenderableSplineTubeMesh flat: the mesh has no length along z; it is "
                        "drawn at the spline's first frame"),
              1);
    EXPECT_FALSE(rig.drawn(picture, rig.project(moVec3(0.0f, 0, 4.0f)))) << "the arc's end";
    EXPECT_LT(rig.covered(picture), 0.2);
}

// A bent tube under a shadow-casting light, above a floor, seen from above:
// its shadow on the floor is a filled strip along the bent curve (the depth
// image held the depths of the unbent mesh: a dotted outline somewhere
// else), the tube's lit side has no dark notches (acne), and the light's
// side view adds no detached copy of the shadow beside it.
TEST_F(SplineTubeTest, ABentTubeCastsAFilledShadowAndIsLitWithoutAcne) {
    const int size = pictureSize(192);
    PictureRig rig(size, sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moLookAtTransformation lightView;
    lightView.eye.set(-4.0f, 15.0f, -4.0f);
    lightView.target.set(2.0f, 0.0f, 2.0f);
    moLight light;
    light.setTransformation(&lightView);
    light.setSideOffset(2.0f); // as the demo sets it
    rig.scene.getRootNode()->addChild(&light);
    rig.scene.light = &light;
    rig.scene.lightingEnabled = true;

    moMaterialNo floorLook, tubeLook;
    moStdTransformation floorPlace, tubePlace;
    moMatrix m;
    m.setIdentity();
    m.translate(3.0f, -0.1f, 3.0f);
    floorPlace.setLocalMatrix(m);
    m.setIdentity();
    m.translate(0.0f, 3.0f, 0.0f); // the arc 3 above the floor
    tubePlace.setLocalMatrix(m);
    moBoxNode floor;
    floor.setSize(16.0f, 0.2f, 16.0f);
    floor.setTransformation(&floorPlace);
    floor.setMaterial(&floorLook);
    rig.scene.getRootNode()->addChild(&floor);
    moMesh mesh;
    straightTube(mesh, 0.3f, 100, 8); // the head tubes' radius
    moSpline arc;
    quarterCircle(arc, 4.0f);
    moRenderableSplineTubeMesh tube;
    tube.setMesh(&mesh);
    tube.setTransformation(&tubePlace);
    tube.setMaterial(&tubeLook);
    tube.setSpline(&arc);
    tube.setSliceCount(300);
    rig.scene.getRootNode()->addChild(&tube);
    rig.start();
    lightView.scheduleUpdate(&rig.scene, false);
    tube.startCalculating();
    runProgramFrame(rig.scene);
    light.setCastShadows(true);

    const moVec3 eye(3.0f, 22.0f, 3.01f), target(3.0f, 0.0f, 3.0f);
    const auto picture = rig.look(eye, target);
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES"))
        moWritePng((fs::path(out) / "tube_shadow.png").string(), size, size, picture);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    const auto grey = [&](const moVec3& world) {
        const auto p = rig.project(world);
        const auto i = static_cast<std::size_t>((p[1] * size + p[0]) * 4);
        return int(picture[i]) + picture[i + 1] + picture[i + 2];
    };
    const moVec3 light3(-4.0f, 15.0f, -4.0f);
    // Where a point of the curve throws its shadow on the floor (y 0).
    const auto shadowOf = [&](const moVec3& p) {
        const float k = p.y / (light3.y - p.y);
        return moVec3(p.x + (p.x - light3.x) * k, 0.0f, p.z + (p.z - light3.z) * k);
    };
    std::vector<int> tubeGreys;
    for (int i = 1; i < 20; ++i) {
        const float a = quarter * static_cast<float>(i) / 20.0f;
        const moVec3 onCurve(4.0f * std::cos(a), 3.0f, 4.0f * std::sin(a));
        const moVec3 shadow = shadowOf(onCurve);
        const moVec3 across(std::cos(a), 0.0f, std::sin(a)); // radial: across the strip
        const int lit = grey(shadow + across * 1.6f);
        // The strip is filled: its middle and both sides of it are dark.
        for (float offset : {-0.15f, 0.0f, 0.15f})
            EXPECT_LT(grey(shadow + across * offset) * 2, lit)
                << "the shadow at " << i << "/20, " << offset << " across";
        tubeGreys.push_back(grey(onCurve));
    }
    // The lit tube is evenly lit along its length: no black notches.
    std::sort(tubeGreys.begin(), tubeGreys.end());
    const int median = tubeGreys[tubeGreys.size() / 2];
    EXPECT_GT(median, 120);
    EXPECT_GT(tubeGreys.front() * 10, median * 8) << "darkest " << tubeGreys.front();

    // The side view changes no floor pixel outside the shadow: the picture
    // with it equals the picture without it (side offset 0 looks up the
    // same place twice).
    light.setSideOffset(0.0f);
    const auto single = rig.look(eye, target);
    int darker = 0;
    for (std::size_t i = 0; i < picture.size(); i += 4)
        darker += int(single[i]) - int(picture[i]) > 6;
    EXPECT_EQ(darker, 0) << "pixels darkened by the side view";
}

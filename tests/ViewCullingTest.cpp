// View-frustum culling: a pass draws only the nodes whose bounds meet its
// view, and the picture stays what drawing every node gives.
#include "geometry/moBoxNode.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "geometry/moVertex.h"
#include "math/moMatrix.h"
#include "math/moSpline.h"
#include "math/moViewBox.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialTexture.h"
#include "scene/moStdTransformation.h"
#include "scene/moViewFrustumCulling.h"
#include "support/PictureRig.h"
#include "support/SourcePictureFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace fs = std::filesystem;

namespace {

// A lens of 90 degrees, square, looking from the origin along `direction`
// (a cube-map face's view).
dx::Matrix faceView(const dx::Vec3& direction, const dx::Vec3& up) {
    const dx::Vec3 origin{0, 0, 0};
    dx::Matrix view, projection, viewProjection;
    dx::matrixLookAtLH(&view, &origin, &direction, &up);
    dx::matrixPerspectiveFovLH(&projection, std::numbers::pi_v<float> / 2.0f, 1.0f, 0.1f, 100.0f);
    dx::matrixMultiply(&viewProjection, &view, &projection);
    return viewProjection;
}

moViewBox cube(float x, float y, float z, float half) {
    return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

} // namespace

TEST(ViewBox, IsOutOnlyWhenOneSideOfTheViewHoldsAllOfIt) {
    // Looking along +z from the origin (near 0.1, far 100, 90 degrees).
    const dx::Matrix view = faceView({0, 0, 1}, {0, 1, 0});
    struct Case {
        const char* what;
        moViewBox box;
        bool mayShow;
    } cases[] = {
        {"in the middle", cube(0, 0, 10, 1), true},
        {"across the left edge", cube(-10.5f, 0, 10, 1), true},
        {"just beyond the left edge", cube(-14, 0, 10, 1), false},
        {"across the top edge", cube(0, 10.5f, 10, 1), true},
        {"behind the camera", cube(0, 0, -10, 1), false},
        {"round the camera", cube(0, 0, 0, 1), true},
        {"across the far plane", cube(0, 0, 100, 1), true},
        {"beyond the far plane", cube(0, 0, 110, 1), false},
        {"larger than the view", cube(0, 0, 50, 500), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moMayBeInView(c.box, view), c.mayShow) << c.what; // boxes in world space
    }
}

using ViewCullingTest = SourcePictureFixture;

// A scene with nodes in view, on the view's edge, behind the camera, off to
// the side, scaled or bent into view from outside, drawn once with every
// node and once culled: the same picture, fewer draws.
TEST_F(ViewCullingTest, DrawsTheSamePictureWithoutTheNodesOutOfView) {
    PictureRig rig(pictureSize(96), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMaterialTexture red;
    red.setTexture("media/textures/red.jpg");
    const auto place = [](moStdTransformation& t, float x, float y, float z, float scale = 1.0f,
                          float turn = 0.0f) {
        moMatrix m;
        m.setIdentity();
        m.scaleX(scale);
        m.scaleY(scale);
        m.scaleZ(scale);
        m.rotateY(turn);
        m.translate(x, y, z);
        t.setLocalMatrix(m);
    };
    // The camera looks from (0, 0, -20) at the origin through a 0.6 rad lens:
    // at z = 0 the view is about 12.4 wide.
    moStdTransformation centre, edge, behind, aside, scaled, rotated, sphereAt, tubeAt;
    moBoxNode inView, onEdge, behindCamera, offToTheSide, scaledIn, rotatedIn;
    inView.setSize(2, 2, 2);
    place(centre, 0, 0, 0);
    onEdge.setSize(2, 2, 2);
    place(edge, -7.0f, 0, 0); // reaches in to x = -6
    behindCamera.setSize(2, 2, 2);
    place(behind, 0, 0, -40);
    offToTheSide.setSize(2, 2, 2);
    place(aside, 30, 0, 0);
    scaledIn.setSize(0.2f, 0.2f, 0.2f);
    place(scaled, 9, 3, 0, 30.0f); // its centre is out of view, its scaled box reaches in
    rotatedIn.setSize(16, 1, 1);
    place(rotated, 9, -3, 0, 1.0f, 0.5f); // long along x before its turn
    // A sphere's drawn size is its radius, not its proxy's unit cube.
    moRenderableSphere sphere;
    sphere.setRadius(3.0f);
    place(sphereAt, -8.5f, 3.0f, 0);
    // A tube whose unbent mesh lies far out of view while its spline bends it in.
    moMesh straight;
    {
        std::vector<moVertex> store(16);
        std::vector<moVertex*> vertices;
        for (int i = 0; i < 16; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i % 8) / 8.0f;
            store[static_cast<std::size_t>(i)].setFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
            store[static_cast<std::size_t>(i)].position.set(0.5f * std::cos(a), 0.5f * std::sin(a),
                                                            i < 8 ? 0.0f : 1.0f);
            store[static_cast<std::size_t>(i)].normal.set(std::cos(a), std::sin(a), 0);
            vertices.push_back(&store[static_cast<std::size_t>(i)]);
        }
        std::vector<std::uint16_t> indices;
        for (int s = 0; s < 8; ++s) {
            const auto n = static_cast<std::uint16_t>((s + 1) % 8);
            const auto a = static_cast<std::uint16_t>(s);
            indices.insert(indices.end(),
                           {a, static_cast<std::uint16_t>(a + 8), n, n,
                            static_cast<std::uint16_t>(a + 8), static_cast<std::uint16_t>(n + 8)});
        }
        straight.createMesh(vertices, indices);
    }
    moSpline path;
    for (int i = -1; i <= 5; ++i) {
        moSplineControlPoint p;
        p.parameter = static_cast<float>(i) / 4.0f;
        p.position.set(-40.0f + 2.0f * static_cast<float>(i), -4.0f, 0.0f); // x 0..8 in the world
        path.addControlPoint(p);
    }
    moRenderableSplineTubeMesh tube;
    tube.setMesh(&straight);
    tube.setSpline(&path);
    tube.setSliceCount(16);
    place(tubeAt, 40, 0, 0);

    moARenderableNode* nodes[] = {&inView,   &onEdge,    &behindCamera, &offToTheSide,
                                  &scaledIn, &rotatedIn, &sphere,       &tube};
    moStdTransformation* places[] = {&centre, &edge,    &behind,   &aside,
                                     &scaled, &rotated, &sphereAt, &tubeAt};
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
        nodes[i]->setTransformation(places[i]);
        nodes[i]->setMaterial(&red);
        rig.scene.getRootNode()->addChild(nodes[i]);
    }
    rig.start();
    tube.startCalculating();
    const moVec3 eye(0, 0, -20), target(0, 0, 0);
    rig.look(eye, target); // the tube bakes its frames

    const auto drawn = [&] {
        rig.getDevice()->startWorkQueries();
        const moWorkCounts before = rig.getDevice()->readWork();
        auto picture = rig.look(eye, target);
        return std::pair{picture, (rig.getDevice()->readWork() - before).drawCalls};
    };
    const auto [everything, allDraws] = drawn();
    moViewFrustumCulling viewCulling;
    rig.main.setCulling(&viewCulling);
    const auto [culled, culledDraws] = drawn();
    rig.main.setCulling(&rig.culling);
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES"))
        moWritePng((fs::path(out) / "culling.png").string(), rig.size(), rig.size(), culled);

    // Every node that reaches into the view shows, and the picture is the same.
    moVec3 rotatedEnd;
    rotatedIn.getWorldMatrix()->transformPoint(rotatedEnd, moVec3(-7.0f, 0, 0));
    for (const moVec3& p : {moVec3(0, 0, 0), moVec3(-6.0f, 0, 0.5f), moVec3(6.0f, 3, 2), rotatedEnd,
                            moVec3(-5.7f, 3, 0), moVec3(4, -4, 0)})
        EXPECT_TRUE(rig.drawn(culled, rig.project(p))) << p.x << " " << p.y << " " << p.z;
    EXPECT_TRUE(culled == everything) << "the culled picture differs";
    // Two frames of one pass each: the node behind the camera and the one off
    // to the side are left out of both.
    EXPECT_EQ(allDraws - culledDraws, 2u * 2u);
}

// The views of a cube map's faces: a node to the -x side shows in the -x
// face only.
TEST(ViewCulling, ANodeShowsOnlyInTheCubeFacesThatSeeIt) {
    moBoxNode node;
    node.setSize(1, 1, 1);
    moStdTransformation place;
    moMatrix m;
    m.setIdentity();
    m.translate(-5, 0.5f, 0);
    place.setLocalMatrix(m);
    place.update();
    node.setTransformation(&place);
    EXPECT_TRUE(moViewFrustumCulling::mayShow(node, faceView({-1, 0, 0}, {0, 1, 0})));
    EXPECT_FALSE(moViewFrustumCulling::mayShow(node, faceView({1, 0, 0}, {0, 1, 0})));
    EXPECT_FALSE(moViewFrustumCulling::mayShow(node, faceView({0, 0, 1}, {0, 1, 0})));
    EXPECT_FALSE(moViewFrustumCulling::mayShow(node, faceView({0, 1, 0}, {0, 0, -1})));
}

// A small scene drawn through the whole pipeline: boxes with the plain and
// the textured material, lit by the scene light with its shadow pass.
#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moBoxNode.h"
#include "geometry/moRenderableSphere.h"
#include "render/device/moImageFile.h"
#include "render/moDynamicCubeMapTexture.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialNo.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"
#include "render/moShaderFactory.h"
#include "render/moSingleMaterialSchema.h"
#include "render/moStandardSchema.h"
#include "render/moTexture.h"
#include "scene/moLight.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "scene/moStdTransformation.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int galleryWidth = 160, galleryHeight = 90;

class GalleryTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        gallery = std::make_unique<moDevice>(galleryWidth, galleryHeight, sharedWindow());
        std::string error;
        ASSERT_TRUE(gallery->create(error)) << error;
        framework.device = gallery.get();
        setFramework(&framework);
        savedSize = {screenWidth, screenHeight};
        screenWidth = galleryWidth;
        screenHeight = galleryHeight;
        previous = fs::current_path();
        fs::current_path(MORROWLIGHT_SOURCE_DIR); // effects/ lives there
    }
    void TearDown() override {
        moShaderFactory::getInstance()->releaseAll();
        cubeMapManager.cleanUpMemory();
        textureManager.cleanUpMemory();
        meshManager.cleanUpMemory();
        fs::current_path(previous);
        screenWidth = savedSize.first;
        screenHeight = savedSize.second;
        setFramework(nullptr);
        gallery.reset();
        DeviceFixture::TearDown();
    }
    // One frame as the program runs it.
    void frame(moScene& scene) {
        gallery->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        scene.execute();
        moManagerEvent end(moManager::getInstance(), EV_FRAME_END);
        moManager::getInstance()->dispatchEvent(&end);
        moCommandQueue& main = moManager::getInstance()->getMainQueue();
        main.swapQueues();
        main.clearCurrent();
    }
    std::array<int, 4> at(const std::vector<std::uint8_t>& rgba, int x, int y) const {
        const auto i = static_cast<std::size_t>((y * galleryWidth + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    std::unique_ptr<moDevice> gallery;
    RecordingFramework framework;
    std::pair<int, int> savedSize;
    fs::path previous;
};

std::vector<std::uint8_t> readPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr)
        return {};
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w * h * 4));
    stbi_image_free(pixels);
    return rgba;
}

moMatrix placed(float x, float y, float z, float turnY = 0.0f) {
    moMatrix m;
    m.setIdentity();
    m.rotateY(turnY);
    m.translate(x, y, z);
    return m;
}

} // namespace

TEST_F(GalleryTest, LitShadowedBoxes) {
    moScene scene;
    frame(scene); // the current scene

    moCamera camera;
    moLookAtTransformation view;
    view.eye.set(5.5f, 4.5f, -8.0f);
    view.target.set(0.0f, 0.6f, 0.0f);
    camera.setTransformation(&view);
    moMatrix projection;
    dx::matrixPerspectiveFovLH(&projection.matrix, 0.9f, 16.0f / 9.0f, 0.1f, 100.0f);
    camera.setProjectionMatrix(projection);
    scene.getRootNode()->addChild(&camera);

    moMaterialNo plain;
    moMaterialTexture checker;
    moTexture* texture = textureManager.manageObject(new moTexture());
    texture->create(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    int pitch = 0;
    auto* bytes = static_cast<std::uint8_t*>(texture->lock(&pitch));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool dark = (x / 2 + y / 2) % 2 == 0;
            std::uint8_t* p = bytes + y * pitch + 4 * x;
            p[0] = dark ? 40 : 60;   // B
            p[1] = dark ? 90 : 200;  // G
            p[2] = dark ? 170 : 240; // R
            p[3] = 255;
        }
    }
    texture->unlock();
    checker.setTexture(texture);

    moBoxNode floor, box, tower;
    moStdTransformation floorPlace, boxPlace, towerPlace;
    floor.setSize(12, 0.5f, 12);
    floorPlace.setLocalMatrix(placed(0, -0.25f, 0));
    box.setSize(1.6f, 1.6f, 1.6f);
    boxPlace.setLocalMatrix(placed(-0.6f, 0.8f, 0.4f, 0.5f));
    tower.setSize(0.8f, 2.6f, 0.8f);
    towerPlace.setLocalMatrix(placed(1.9f, 1.3f, -0.8f, 0.2f));
    for (auto [node, place] : {std::pair<moBoxNode*, moStdTransformation*>{&floor, &floorPlace},
                               {&box, &boxPlace},
                               {&tower, &towerPlace}}) {
        node->setTransformation(place);
        scene.getRootNode()->addChild(node);
    }
    floor.setMaterial(&plain);
    box.setMaterial(&checker);
    tower.setMaterial(&plain);
    moRenderableSphere ball;
    moStdTransformation ballPlace;
    ball.setRadius(0.75f);
    ballPlace.setLocalMatrix(placed(-2.3f, 0.75f, -1.6f));
    ball.setTransformation(&ballPlace);
    scene.getRootNode()->addChild(&ball);
    moMaterialMarble marble;
    marble.setBaseColor(moVec4(0.85f, 0.82f, 0.78f, 1.0f));
    marble.setMarbleColor(moVec4(0.3f, 0.35f, 0.45f, 1.0f));
    moRenderableSphere pearl;
    moBoxNode block;
    moStdTransformation pearlPlace, blockPlace;
    pearl.setRadius(0.6f);
    pearlPlace.setLocalMatrix(placed(0.9f, 0.6f, -2.7f));
    block.setSize(0.9f, 0.9f, 0.9f);
    blockPlace.setLocalMatrix(placed(-0.9f, 0.45f, -2.9f, 0.7f));
    pearl.setTransformation(&pearlPlace);
    block.setTransformation(&blockPlace);
    scene.getRootNode()->addChild(&pearl);
    scene.getRootNode()->addChild(&block);
    pearl.setMaterial(&marble);
    block.setMaterial(&marble);

    moLight light;
    moLookAtTransformation lightView;
    lightView.eye.set(-5.0f, 9.0f, -3.0f);
    lightView.target.set(0.0f, 0.0f, 0.0f);
    light.setTransformation(&lightView);
    light.setColor(moVec3(1.0f, 0.95f, 0.85f));
    scene.getRootNode()->addChild(&light);
    scene.light = &light;
    scene.lightingEnabled = true;
    ball.setMaterial(&checker); // after the light: its lit shaders link the light's fragments

    moStandardSchema main;
    moNoFrustumCulling culling;
    main.setPassLevel(0);
    main.setCamera(&camera);
    main.setCulling(&culling);
    main.setClearColor(0xff202838u);
    moManager::getInstance()->initialize(); // render targets
    scene.getRootNode()->getTransformation()->scheduleUpdate(&scene, false);
    view.scheduleUpdate(&scene, false);
    lightView.scheduleUpdate(&scene, false);
    scene.addUpdateCommand(&main, false);
    frame(scene); // world matrices; materials queued
    light.setCastShadows(true);
    frame(scene);
    frame(scene);

    if (std::getenv("MO_DUMP_SHADOW") != nullptr) {
        const auto depth = gallery->readSurface(light.getDepthMaterial()->getTargetSurface());
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(2048 * 2048 * 4));
        for (std::size_t i = 0; i < 2048u * 2048u; ++i) {
            const auto v =
                static_cast<std::uint8_t>(std::min(255.0f, depth[i * 4] * 255.0f * 20.0f));
            grey[i * 4] = grey[i * 4 + 1] = grey[i * 4 + 2] = v;
            grey[i * 4 + 3] = 255;
        }
        moWritePng((fs::path(MORROWLIGHT_BINARY_DIR) / "shadow.png").string(), 2048, 2048, grey);
    }
    // Two marble objects: two environment maps, made once and reused; each
    // leaves its own object out but shows the other.
    EXPECT_EQ(marble.getPoolSize(), 2u);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // (the pairs of a frame are gone at its end; the maps keep their set-up)
    moDynamicCubeMapTexture* pearlMap = marble.getPoolEntry(0);
    moDynamicCubeMapTexture* blockMap = marble.getPoolEntry(1);
    ASSERT_NE(pearlMap, nullptr);
    ASSERT_NE(blockMap, nullptr);
    EXPECT_NE(pearlMap, blockMap);
    EXPECT_TRUE(pearlMap->getSchema().isExcluded(&pearl));
    EXPECT_FALSE(pearlMap->getSchema().isExcluded(&block));
    EXPECT_TRUE(blockMap->getSchema().isExcluded(&block));

    const auto image = gallery->readBackBuffer();
    const fs::path out = fs::path(MORROWLIGHT_BINARY_DIR) / "gallery.png";
    moWritePng(out.string(), galleryWidth, galleryHeight, image);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // The sky is the clear colour.
    EXPECT_EQ(at(image, 2, 2), (std::array<int, 4>{0x20, 0x28, 0x38, 0xff}));
    // The floor in the tower's shadow is darker than the same floor in light.
    const auto shadowed = at(image, 110, 58), lit = at(image, 40, 70);
    EXPECT_LT(shadowed[0] + 40, lit[0]) << shadowed[0] << " vs " << lit[0];

    // The picture matches the checked-in one (llvmpipe draws the same bytes
    // every run; the tolerance allows two levels per channel).
    const fs::path golden = fs::path(MORROWLIGHT_SOURCE_DIR) / "tests/golden/gallery.png";
    if (std::getenv("MORROWLIGHT_UPDATE_GOLDEN") != nullptr) {
        moWritePng(golden.string(), galleryWidth, galleryHeight, image);
        return;
    }
    const std::vector<std::uint8_t> expected = readPng(golden.string());
    ASSERT_EQ(expected.size(), image.size()) << "missing or resized " << golden;
    int worst = 0;
    for (std::size_t i = 0; i < image.size(); ++i)
        worst = std::max(worst, std::abs(int(image[i]) - int(expected[i])));
    EXPECT_LE(worst, 2) << "differs from " << golden << "; look at " << out;
}

TEST_F(GalleryTest, DepthPassesSkipParallaxNodesAndVelocityTargetsSwap) {
    moScene scene;
    frame(scene);
    moCamera camera;
    moLookAtTransformation view;
    view.eye.set(0, 2, -6);
    camera.setTransformation(&view);
    scene.getRootNode()->addChild(&camera);
    moMaterialNo plain;
    moMaterialParallax parallax;
    moBoxNode left, right;
    moStdTransformation leftPlace, rightPlace;
    left.setSize(2, 2, 2);
    right.setSize(2, 2, 2);
    leftPlace.setLocalMatrix(placed(-1.6f, 0, 0));
    rightPlace.setLocalMatrix(placed(1.6f, 0, 0));
    left.setTransformation(&leftPlace);
    right.setTransformation(&rightPlace);
    scene.getRootNode()->addChild(&left);
    scene.getRootNode()->addChild(&right);
    left.setMaterial(&plain);
    right.setMaterial(&parallax);

    moMaterialNormalDepth depth;
    moMaterialDepthMotion motion;
    moSingleMaterialSchema depthPass, motionPass;
    moNoFrustumCulling culling;
    moManager::getInstance()->initialize();
    for (auto [pass, material] :
         {std::pair<moSingleMaterialSchema*, moAMaterial*>{&depthPass, &depth},
          {&motionPass, &motion}}) {
        pass->setPassLevel(0);
        pass->setCamera(&camera);
        pass->setCulling(&culling);
        pass->setMaterial(material);
        pass->setRenderTarget(
            material == &depth ? depth.getTargetSurface() : motion.getVelocitySurface(), true);
        scene.addUpdateCommand(pass, false);
    }
    scene.getRootNode()->getTransformation()->scheduleUpdate(&scene, false);
    view.scheduleUpdate(&scene, false);
    moTexture* first = motion.getVelocityTexture();
    frame(scene);
    EXPECT_NE(motion.getVelocityTexture(), first); // swapped at the frame's end
    frame(scene);
    EXPECT_EQ(motion.getVelocityTexture(), first); // and back after two frames

    // The depth image holds the plain box (left half) but not the parallax one.
    const auto image = gallery->readSurface(depth.getTargetSurface());
    const auto value = [&](int x, int y) {
        return image[static_cast<std::size_t>((y * galleryWidth + x) * 4)];
    };
    EXPECT_GT(value(galleryWidth / 4, galleryHeight / 2), 0.0f);
    EXPECT_EQ(value(3 * galleryWidth / 4, galleryHeight / 2), 0.0f);
}

// Scenes drawn through the whole pipeline: every material kind lit by the
// scene light with its shadow pass, and the depth passes beside the main one.
#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moRandom.h"
#include "core/moResourceManagers.h"
#include "gallery/GalleryScene.h"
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
#include "render/moPEDepthMotion.h"
#include "render/moPEDirt.h"
#include "render/moPEssao.h"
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
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"
#include "support/ScratchDirectory.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Draws small scenes on a device of 240 by 135 pixels and judges them by the pixels read back, at
// chosen points or against a stored picture. The fixture creates that device, points the program's
// framework, screen size and working directory at it, and puts them back or clears them
// afterwards. Each test builds a scene, runs whole frames and only then reads the back buffer or a
// render target. The chosen points and stored pictures hold for this size alone, so a new size
// means new points and new pictures.
constexpr int galleryWidth = 240, galleryHeight = 135;

// Asks stb_image for four channels whatever the file holds, so the bytes line up with a picture
// read back from the device. A file that cannot be loaded gives an empty vector, which
// expectGolden reports as a size mismatch.
std::vector<std::uint8_t> readPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr)
        return {};
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w * h * 4));
    stbi_image_free(pixels);
    return rgba;
}

// Positions as x, then y, in the gallery picture. They depend on where its camera, light and boxes
// stand, so moving any of those can mean choosing new points.
constexpr int shadowedFloor[2] = {185, 92}, litFloor[2] = {120, 125};

class GalleryTest : public DeviceFixture {
protected:
    // The screen size and the working directory belong to the whole process, so their old values
    // are kept here for TearDown. The framework gets its device before setFramework publishes it,
    // so nothing meets it without one.
    void SetUp() override {
        DeviceFixture::SetUp();
        device_ = std::make_unique<moDevice>(galleryWidth, galleryHeight, sharedWindow());
        std::string error;
        ASSERT_TRUE(device_->create(error)) << error;
        framework.device = device_.get();
        setFramework(&framework);
        savedSize = {screenWidth, screenHeight};
        screenWidth = galleryWidth;
        screenHeight = galleryHeight;
        previous = fs::current_path();
        fs::current_path(MORROWLIGHT_SOURCE_DIR); // effects/ lives there
    }
    // Managed objects are released first, while the framework and the device they were made with
    // still stand. The device goes only after the framework is unset, and the base fixture comes
    // last.
    void TearDown() override {
        releaseManagedObjects();
        fs::current_path(previous);
        screenWidth = savedSize.first;
        screenHeight = savedSize.second;
        setFramework(nullptr);
        device_.reset();
        DeviceFixture::TearDown();
    }
    // One frame as the program runs it.
    void frame(moScene& scene) { runProgramFrame(scene); }
    // The picture matches the checked-in one (llvmpipe draws the same bytes
    // every run; the tolerance allows two levels per channel). With
    // MORROWLIGHT_UPDATE_GOLDEN set the picture becomes the new golden one.
    void expectGolden(const std::vector<std::uint8_t>& image, const std::string& name) {
        // The drawn picture is saved before any comparison, so a failing run leaves a file to look
        // at.
        const fs::path out = fs::path(MORROWLIGHT_BINARY_DIR) / name;
        moWritePng(out.string(), galleryWidth, galleryHeight, image);
        const fs::path golden = fs::path(MORROWLIGHT_SOURCE_DIR) / "tests/golden" / name;
        if (std::getenv("MORROWLIGHT_UPDATE_GOLDEN") != nullptr) {
            moWritePng(golden.string(), galleryWidth, galleryHeight, image);
            return;
        }
        const std::vector<std::uint8_t> expected = readPng(golden.string());
        // An unreadable golden file has size 0 against 129600 bytes here. The check is fatal
        // because the loop below indexes both pictures by the size of one.
        ASSERT_EQ(expected.size(), image.size()) << "missing or resized " << golden;
        // Keeps the largest difference of any single channel, alpha included, so one value off by
        // 3 fails however well the rest fits.
        int worst = 0;
        for (std::size_t i = 0; i < image.size(); ++i)
            worst = std::max(worst, std::abs(int(image[i]) - int(expected[i])));
        EXPECT_LE(worst, 2) << "differs from " << golden << "; look at " << out;
    }
    // Rows follow each other with four bytes per pixel: (120, 125) starts at (125 * 240 + 120) * 4
    // = 120480. The channels come back as int, so callers can add a margin without wrapping at
    // 255.
    std::array<int, 4> at(const std::vector<std::uint8_t>& rgba, int x, int y) const {
        const auto i = static_cast<std::size_t>((y * galleryWidth + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    std::unique_ptr<moDevice> device_;
    RecordingFramework framework;
    std::pair<int, int> savedSize;
    fs::path previous;
};

moMatrix placed(float x, float y, float z, float turnY = 0.0f) {
    moMatrix m;
    m.setIdentity();
    m.rotateY(turnY);
    m.translate(x, y, z);
    return m;
}

} // namespace

TEST_F(GalleryTest, EveryMaterialLitAndShadowed) {
    GalleryScene gallery(scratchDirectory("gallery"), {});
    gallery.frame();
    gallery.frame();

    if (std::getenv("MO_DUMP_SHADOW") != nullptr) {
        const auto depth =
            device_->readSurface(gallery.light.getDepthMaterial()->getTargetSurface());
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(2048 * 2048 * 4));
        // Only the first of each texel's four floats is shown, multiplied by 20 to make small
        // depths visible: 0.01 becomes grey 51, and 0.05 or more is white.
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
    moMaterialMarble& marble = gallery.marble;
    // Counted after two frames: maps made afresh in the second frame would have made the pool
    // larger than two.
    EXPECT_EQ(marble.getPoolSize(), 2u);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // (the pairs of a frame are gone at its end; the maps keep their set-up)
    moDynamicCubeMapTexture* pearlMap = marble.getPoolEntry(0);
    moDynamicCubeMapTexture* blockMap = marble.getPoolEntry(1);
    ASSERT_NE(pearlMap, nullptr);
    ASSERT_NE(blockMap, nullptr);
    EXPECT_NE(pearlMap, blockMap);
    EXPECT_TRUE(pearlMap->getSchema().isExcluded(&gallery.pearl));
    EXPECT_FALSE(pearlMap->getSchema().isExcluded(&gallery.block));
    EXPECT_TRUE(blockMap->getSchema().isExcluded(&gallery.block));

    const auto image = device_->readBackBuffer();
    const fs::path out = fs::path(MORROWLIGHT_BINARY_DIR) / "gallery.png";
    moWritePng(out.string(), galleryWidth, galleryHeight, image);
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // The sky is the clear colour.
    EXPECT_EQ(at(image, 2, 2), (std::array<int, 4>{0x20, 0x28, 0x38, 0xff}));
    // The floor in a box's shadow is darker than the same floor in light.
    const auto shadowed = at(image, shadowedFloor[0], shadowedFloor[1]);
    const auto lit = at(image, litFloor[0], litFloor[1]);
    // The margin of 40 levels on the red channel keeps a slight difference in shading from passing
    // as a shadow.
    EXPECT_LT(shadowed[0] + 40, lit[0]) << shadowed[0] << " vs " << lit[0];

    expectGolden(image, "gallery.png");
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
    // The materials and passes have to exist by now. Objects made after initialisation miss its
    // event, which is why the effects test below sends it to its effects by hand.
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
    // Kept as the reference for the swap: two textures change places at each frame's end, so one
    // frame from here gives the other texture and two give this one again.
    moTexture* first = motion.getVelocityTexture();
    frame(scene);
    EXPECT_NE(motion.getVelocityTexture(), first); // swapped at the frame's end
    frame(scene);
    EXPECT_EQ(motion.getVelocityTexture(), first); // and back after two frames

    // The depth image holds the plain box (left half) but not the parallax one.
    const auto image = device_->readSurface(depth.getTargetSurface());
    const auto value = [&](int x, int y) {
        return image[static_cast<std::size_t>((y * galleryWidth + x) * 4)];
    };
    // The samples are (60, 67) and (180, 67), the middle of each half. A value above zero means
    // the pass drew there, and exactly zero means it left the pixel empty.
    EXPECT_GT(value(galleryWidth / 4, galleryHeight / 2), 0.0f);
    EXPECT_EQ(value(3 * galleryWidth / 4, galleryHeight / 2), 0.0f);
}

TEST_F(GalleryTest, EffectChainOverTheGallery) {
    // The demo's chain: scene -> S -> ambient occlusion -> M -> motion blur
    // -> T -> dirt -> back buffer, over the gallery with its depth passes.
    setFixedRandomSeed(11);
    // Built after the seed is fixed, so that random numbers drawn from here on repeat in every
    // run; the comparison with a stored picture needs that.
    moPEssao ssao;
    moPEDepthMotion blur;
    moPEDirt dirt;
    // Declared after the effects, so it is destroyed before them and its scene does not outlive
    // the effects added to it.
    GalleryScene gallery(scratchDirectory("gallery"), {});
    moManagerEvent initialise(moManager::getInstance(), EV_INITIALIZE);
    for (moAPostEffect* effect : std::initializer_list<moAPostEffect*>{&ssao, &blur, &dirt})
        effect->handleEvent(&initialise); // the gallery sent it before they existed
    moTexture* scene = createRenderTarget(D3DFMT_A8R8G8B8);
    moTexture* occluded = createRenderTarget(D3DFMT_A8R8G8B8);
    moTexture* blurred = createRenderTarget(D3DFMT_A8R8G8B8);
    moDeviceSurface* back = nullptr;
    // Fetched before any pass sets another target, so this is the back buffer. The Release after
    // the read-back gives the reference up again.
    device_->GetRenderTarget(0, &back);
    gallery.main.setRenderTarget(scene->getSurface(), false);
    gallery.main.setUseStencil(true);
    ssao.setTarget(occluded->getSurface(), false);
    ssao.setSourceTexture(scene->getTexture());
    ssao.setNormalDepthTexture(gallery.normalDepth.getTarget());
    // Occlusion and blur share priority 10, so priority alone does not order them; the loop below
    // adds them in the order of the chain. Dirt has 20 because it reads what the blur wrote.
    ssao.setPriority(10);
    blur.setMaterial(&gallery.depthMotion);
    blur.setTarget(blurred->getSurface(), false);
    blur.setSourceTexture(occluded->getTexture());
    blur.setPriority(10);
    dirt.setTarget(back, false);
    dirt.setSourceTexture(blurred->getTexture());
    dirt.setPriority(20);
    for (moAPostEffect* effect : std::initializer_list<moAPostEffect*>{&ssao, &blur, &dirt})
        gallery.scene.addPostEffectCommand(effect, false);
    frameTime = 1.0f; // the darkening three tenths in after three frames
    for (int i = 0; i < 3; ++i)
        gallery.frame();
    // The frame time is a global, so it goes back to zero for the tests that follow.
    frameTime = 0.0f;
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    const auto image = device_->readBackBuffer();
    back->Release();
    clearFixedRandomSeed();
    // The letterbox: the top and bottom eighths stay black.
    EXPECT_EQ(at(image, 120, 3), (std::array<int, 4>{0, 0, 0, 0}));
    // An eighth of 135 rows is nearly 17, so rows 3 and 132 lie well inside the bars. Alpha is
    // zero there too, unlike the opaque sky of the plain gallery.
    EXPECT_EQ(at(image, 120, galleryHeight - 3), (std::array<int, 4>{0, 0, 0, 0}));
    expectGolden(image, "gallery_effects.png");
}

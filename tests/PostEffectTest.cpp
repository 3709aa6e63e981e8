// The post effects on read-back targets: what the base draws where, the
// dirt's clock, motion blur along the velocity, ambient occlusion in a
// contact area but not on open floor or behind an object's silhouette.
#include "behaviour/moFade.h"
#include "behaviour/moSchattenlauf.h"
#include "core/moEvent.h"
#include "core/moManager.h"
#include "core/moRandom.h"
#include "core/moResourceManagers.h"
#include "geometry/moBoxNode.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moMaterialNo.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moPEDepthMotion.h"
#include "render/moPEDirt.h"
#include "render/moPEEndEffect.h"
#include "render/moPEssao.h"
#include "render/moSingleMaterialSchema.h"
#include "scene/moStdTransformation.h"
#include "simulation/moUpdateParallaxHeight.h"
#include "support/PictureRig.h"
#include "support/ScratchDirectory.h"
#include "support/ScreenFixture.h"
#include "support/SourcePictureFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

using PostEffectTest = ScreenFixture;

std::array<std::uint8_t, 4> grey(int x, int y) {
    const auto v = static_cast<std::uint8_t>(100 + (x + y) % 50);
    return {v, v, v, 255};
}

} // namespace

TEST_F(PostEffectTest, DrawsOnlyTheLetterboxBandOfItsTarget) {
    moPEDirt dirt; // at scene time 0 the darkening is not faded in: a copy
    moManager::getInstance()->initialize();
    frameTime = 0.0f;
    moTexture* source = filledTarget(grey);
    moTexture* target = filledTarget([](int, int) {
        return std::array<std::uint8_t, 4>{255, 0, 0, 255};
    });
    dirt.setSourceTexture(source->getTexture());
    dirt.setTarget(target->getSurface(), true);
    moDeviceSurface* bound = nullptr;
    screen->GetRenderTarget(0, &bound);
    dirt.execute();
    moDeviceSurface* after = nullptr;
    screen->GetRenderTarget(0, &after);
    EXPECT_EQ(after, bound) << "the saved target is bound again";
    after->Release();
    bound->Release();
    const auto pixels = read(target->getSurface());
    // Rows 0-7 and 56-63 (the top and bottom eighths) transparent black; the
    // band between them the source.
    for (int y = 0; y < screenH; ++y) {
        for (int x : {0, 17, 63}) {
            const auto p = at(pixels, screenW, x, y);
            if (y < screenH / 8 || y >= screenH * 7 / 8) {
                EXPECT_EQ(p, (std::array<float, 4>{0, 0, 0, 0})) << x << "," << y;
            } else {
                EXPECT_NEAR(p[0], grey(x, y)[0] / 255.0f, 1.0f / 255) << x << "," << y;
                EXPECT_EQ(p[3], 1.0f);
            }
        }
    }
    EXPECT_EQ(scene.getPostEffectQueue()->nextSize(), 1u) << "re-queued for the next frame";
}

TEST_F(PostEffectTest, WithoutATargetDrawsIntoTheBoundOne) {
    moPEDirt dirt;
    moManager::getInstance()->initialize();
    frameTime = 0.0f;
    moTexture* source = filledTarget(grey);
    moTexture* bound = filledTarget([](int, int) {
        return std::array<std::uint8_t, 4>{0, 255, 0, 255};
    });
    dirt.setSourceTexture(source->getTexture());
    screen->SetRenderTarget(0, bound->getSurface());
    dirt.execute();
    const auto pixels = read(bound->getSurface());
    EXPECT_EQ(at(pixels, screenW, 5, 2), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_NEAR(at(pixels, screenW, 5, 30)[0], grey(5, 30)[0] / 255.0f, 1.0f / 255);
}

TEST_F(PostEffectTest, TwoEffectsMakeTheScreenQuadsOnce) {
    const std::size_t before = meshManager.size();
    moPEDirt dirt;
    moPEDepthMotion blur;
    moManager::getInstance()->initialize();
    EXPECT_EQ(meshManager.size(), before + 2); // the full and the letterbox quad
    EXPECT_NE(meshManager.getManagedObject("letterboxQuad"), nullptr);
    EXPECT_NE(meshManager.getManagedObject("screenQuad"), nullptr);
}

TEST_F(PostEffectTest, DirtClockStopsAtTenSeconds) {
    moPEDirt dirt;
    moManager::getInstance()->initialize();
    moTexture* source = filledTarget(grey);
    dirt.setSourceTexture(source->getTexture());
    frameTime = 0.7f;
    std::vector<float> clock;
    for (int i = 0; i < 20; ++i) {
        dirt.execute();
        clock.push_back(dirt.getSceneDuration());
    }
    // 0.7, 1.4, ... past 10 after fifteen frames; exactly 10 from the next on.
    const auto first = std::find_if(clock.begin(), clock.end(), [](float t) { return t >= 10.0f; });
    ASSERT_NE(first, clock.end());
    EXPECT_EQ(first - clock.begin(), 14);
    EXPECT_GT(*first, 10.0f);
    for (auto it = first + 1; it != clock.end(); ++it)
        EXPECT_EQ(*it, 10.0f);
    // Faded in: the edges darker than the middle.
    dirt.setTarget(source->getSurface(), true);
    moTexture* target = filledTarget(grey);
    dirt.setTarget(target->getSurface(), true);
    dirt.execute();
    const auto pixels = read(target->getSurface());
    EXPECT_LT(at(pixels, screenW, 1, 12)[0], 0.5f * at(pixels, screenW, 32, 32)[0]);
}

TEST_F(PostEffectTest, MotionBlurSmearsMovingPixelsAlongTheirMotionOnly) {
    moMaterialDepthMotion motion;
    moPEDepthMotion blur;
    moManager::getInstance()->initialize();
    blur.setMaterial(&motion);
    // Two white bars on black: x 20-27 moves right by 0.1 of the width per
    // frame, x 44-51 stands still.
    moTexture* source = filledTarget([](int x, int) {
        const bool bar = (x >= 20 && x < 28) || (x >= 44 && x < 52);
        const std::uint8_t v = bar ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    for (moTexture* velocity : {motion.getVelocityTexture(), motion.getPrevVelocityTexture()}) {
        int pitch = 0;
        auto* bytes = static_cast<std::uint8_t*>(velocity->lock(&pitch));
        for (int y = 0; y < screenH; ++y) {
            for (int x = 0; x < screenW; ++x) {
                const float v[2] = {x >= 20 && x < 28 ? 0.1f : 0.0f, 0.0f};
                std::memcpy(bytes + y * pitch + sizeof v * x, v, sizeof v);
            }
        }
        velocity->unlock();
    }
    frameTime = 0.025f; // blur over the whole frame's motion (1/40 s): 6.4 pixels
    moTexture* target = filledTarget(grey);
    blur.setSourceTexture(source->getTexture());
    blur.setTarget(target->getSurface(), true);
    blur.execute();
    const auto pixels = read(target->getSurface());
    const int row = 32;
    // The moving bar's edges take in the black beside them; its middle and
    // the still bar stay as they were.
    EXPECT_LT(at(pixels, screenW, 20, row)[0], 0.8f);
    EXPECT_LT(at(pixels, screenW, 27, row)[0], 0.8f);
    EXPECT_GT(at(pixels, screenW, 20, row)[0], 0.3f);
    EXPECT_NEAR(at(pixels, screenW, 24, row)[0], 1.0f, 0.02f);
    for (int x = 40; x < 56; ++x)
        EXPECT_EQ(at(pixels, screenW, x, row)[0], x >= 44 && x < 52 ? 1.0f : 0.0f) << x;
    // Along y nothing changes: every row of the band is alike.
    for (int y = 9; y < 55; ++y)
        EXPECT_EQ(at(pixels, screenW, 21, y)[0], at(pixels, screenW, 21, row)[0]) << y;
    // A frame that took no time blurs nothing (instead of dividing by zero).
    EXPECT_EQ(moPEDepthMotion::blurConstant(0.0f), 0.0f);
    EXPECT_EQ(moPEDepthMotion::blurConstant(0.04f), 0.25f);
}

// The end screen bends its lookups along the pressure's gradient; bent as far
// as it goes, outwards at every edge, the band still shows only what lies
// inside the band: no black from the cleared eighths or beyond the sides,
// and no rows of the end image's bottom at its top.
TEST_F(PostEffectTest, TheEndScreenBendsWithinTheBand) {
    moPEEndEffect end;
    moManager::getInstance()->initialize();
    const int top = screenH / 8, bottom = screenH * 7 / 8;
    // The picture: grey in the band, black above and below (as drawn).
    moTexture* source = filledTarget([&](int, int y) {
        const std::uint8_t v = y >= top && y < bottom ? 200 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    moTexture* ink = filledTarget([](int, int) {
        return std::array<std::uint8_t, 4>{255, 255, 255, 255};
    });
    // The end image: light in its upper half, dark in its lower half.
    moTexture* image = filledTarget([](int, int y) {
        const std::uint8_t v = y < screenH / 2 ? 255 : 60;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    // A pressure that rises steeply from the middle outwards.
    moTexture* pressure = createRenderTarget(D3DFMT_A32B32G32R32F);
    int pitch = 0;
    auto* bytes = static_cast<std::uint8_t*>(pressure->lock(&pitch));
    for (int y = 0; y < screenH; ++y) {
        for (int x = 0; x < screenW; ++x) {
            const float v[4] = {50.0f * static_cast<float>(std::abs(2 * x - screenW + 1) +
                                                           std::abs(2 * y - screenH + 1)),
                                0.0f, 0.0f, 1.0f};
            std::memcpy(bytes + y * pitch + 16 * x, v, sizeof v);
        }
    }
    pressure->unlock();
    end.setSourceTexture(source->getTexture());
    end.setInkTexture(ink);
    end.setEndTexture(image);
    end.setDisTexture(pressure);
    moTexture* target = filledTarget(grey);
    end.setTarget(target->getSurface(), true);
    end.execute();
    const auto pixels = read(target->getSurface());
    // 0.4 of the grey picture and 0.6 of the end image at least.
    const float least = 0.4f * 200.0f / 255.0f + 0.6f * 60.0f / 255.0f - 0.02f;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < screenW; ++x)
            ASSERT_GT(at(pixels, screenW, x, y)[0], least) << x << "," << y;
        // The band's upper rows show the end image's light upper half.
        if (y < screenH / 2 - 4) {
            EXPECT_GT(at(pixels, screenW, 32, y)[0], 0.4f * 200.0f / 255.0f + 0.55f) << y;
        }
    }
    EXPECT_EQ(at(pixels, screenW, 5, 2), (std::array<float, 4>{0, 0, 0, 0}));
}

namespace {

class AmbientOcclusionTest : public SourcePictureFixture {
protected:
    void SetUp() override {
        SourcePictureFixture::SetUp();
        setFixedRandomSeed(7);
    }
    void TearDown() override {
        clearFixedRandomSeed();
        SourcePictureFixture::TearDown();
    }
};

// The depth pass and the effect on a white picture: what it writes is the
// light it leaves. Made before the rig starts; `lightFrom` after.
struct Occlusion {
    std::vector<float> lightFrom(PictureRig& rig, const moVec3& eye, const moVec3& target,
                                 const char* pictureName) {
        depthPass.setPassLevel(0);
        depthPass.setCamera(&rig.camera);
        depthPass.setCulling(&rig.culling);
        depthPass.setMaterial(&depth);
        depthPass.setRenderTarget(depth.getTargetSurface(), true);
        depthPass.setClearColor(0x005a0000u);
        rig.scene.addUpdateCommand(&depthPass, false);
        moTexture* white = createRenderTarget(D3DFMT_A8R8G8B8);
        moTexture* light = createRenderTarget(D3DFMT_A8R8G8B8);
        moDeviceSurface* back = nullptr;
        rig.getDevice()->GetRenderTarget(0, &back);
        rig.getDevice()->SetRenderTarget(0, white->getSurface());
        rig.getDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffffu, 1.0f, 0);
        rig.getDevice()->SetRenderTarget(0, back);
        back->Release();
        ssao.setSourceTexture(white->getTexture());
        ssao.setTarget(light->getSurface(), true);
        ssao.setNormalDepthTexture(depth.getTarget());
        rig.scene.addPostEffectCommand(&ssao, false);
        rig.look(eye, target);
        auto pixels = rig.getDevice()->readSurface(light->getSurface());
        if (const char* out = std::getenv("MORROWLIGHT_PICTURES")) {
            std::vector<std::uint8_t> bytes(pixels.size());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(pixels[i] * 255.0f);
            moWritePng((fs::path(out) / pictureName).string(), rig.size(), rig.size(), bytes);
        }
        return pixels;
    }
    moMaterialNormalDepth depth;
    moSingleMaterialSchema depthPass;
    moPEssao ssao;
};

} // namespace

TEST_F(AmbientOcclusionTest, DarkensTheContactAreaNotOpenFloorNorWhatLiesBehind) {
    PictureRig rig(pictureSize(128), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    // A box standing on a floor, one colour.
    moMaterialNo plain;
    moBoxNode floor, box;
    moStdTransformation floorPlace, boxPlace;
    moMatrix m;
    m.setIdentity();
    m.translate(0.0f, -0.25f, 0.0f);
    floorPlace.setLocalMatrix(m);
    m.setIdentity();
    m.translate(0.0f, 1.0f, 0.0f);
    boxPlace.setLocalMatrix(m);
    floor.setSize(30.0f, 0.5f, 30.0f);
    box.setSize(2.0f, 2.0f, 2.0f);
    for (auto [node, place] : {std::pair{&floor, &floorPlace}, {&box, &boxPlace}}) {
        node->setTransformation(place);
        node->setMaterial(&plain);
        rig.scene.getRootNode()->addChild(node);
    }
    Occlusion occlusion;
    rig.start(); // render targets, the effect's random normals
    const auto pixels =
        occlusion.lightFrom(rig, moVec3(6.0f, 5.0f, -8.0f), moVec3(0.0f, 0.5f, 0.0f), "ssao.png");
    const int size = rig.size();
    auto lightAt = [&](const moVec3& world) {
        const auto p = rig.project(world);
        return pixels[static_cast<std::size_t>((p[1] * size + p[0]) * 4)];
    };
    // Where the box's front face meets the floor, against the open floor.
    const float contact = lightAt(moVec3(0.0f, 0.05f, -1.08f));
    const float open = lightAt(moVec3(-4.0f, 0.0f, -5.0f));
    EXPECT_GT(open, 0.9f);
    EXPECT_LT(contact, open - 0.15f) << contact << " vs " << open;
    // The floor seen just past the box's far top corner lies far behind the
    // box: the box must not darken it.
    const auto corner = rig.project(moVec3(-1.0f, 2.0f, 1.0f));
    const float behind = pixels[static_cast<std::size_t>(((corner[1] - 3) * size + corner[0]) * 4)];
    EXPECT_GT(behind, 0.85f);
}

// A disc floating 3.5 units before a wall, seen from 40 units away (a blood
// cell before the tunnel's wall): the wall beside its silhouette keeps its
// light on both sides. The occlusion radius grew with the distance (2.4
// units here) and the wall darkened in a crescent beside the disc.
TEST_F(AmbientOcclusionTest, LeavesNoHaloBesideAFloatingDisc) {
    PictureRig rig(pictureSize(256), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMaterialNo plain;
    moBoxNode wall, disc;
    moStdTransformation wallPlace, discPlace;
    moMatrix m;
    m.setIdentity();
    m.translate(0.0f, 0.0f, 3.75f); // front face at z 3.5
    wallPlace.setLocalMatrix(m);
    m.setIdentity();
    m.rotateY(0.5f);
    discPlace.setLocalMatrix(m);
    wall.setSize(40.0f, 40.0f, 0.5f);
    disc.setSize(3.0f, 3.0f, 0.2f);
    for (auto [node, place] : {std::pair{&wall, &wallPlace}, {&disc, &discPlace}}) {
        node->setTransformation(place);
        node->setMaterial(&plain);
        rig.scene.getRootNode()->addChild(node);
    }
    Occlusion occlusion;
    rig.start();
    const auto pixels = occlusion.lightFrom(rig, moVec3(8.0f, 6.0f, -38.0f),
                                            moVec3(0.0f, 0.0f, 0.0f), "ssao_disc.png");
    const int size = rig.size();
    // Rows through the disc: from 4 to 12 pixels outside its silhouette on
    // either side the wall is as light as the open wall.
    int darkened = 0;
    const auto left = rig.project(moVec3(-1.5f * std::cos(0.5f), 0.0f, 1.5f * std::sin(0.5f)));
    const auto right = rig.project(moVec3(1.5f * std::cos(0.5f), 0.0f, -1.5f * std::sin(0.5f)));
    for (int row = left[1] - 4; row <= left[1] + 4; ++row) {
        for (int step = 4; step <= 12; ++step) {
            for (int column : {left[0] - step, right[0] + step}) {
                darkened +=
                    pixels[static_cast<std::size_t>((row * size + column) * 4)] < 0.9f ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(darkened, 0) << "halo pixels beside the disc";
    EXPECT_GT(pixels[static_cast<std::size_t>((size / 2 * size + 20) * 4)], 0.95f)
        << "the open wall";
}

TEST_F(PostEffectTest, MissingImagesAndEffectFilesDoNotStopTheCommands) {
    // A working directory without media/ and effects/: every image and every
    // shader is missing; each command still runs (null textures, the
    // stand-in shaders) and says what is missing.
    const fs::path empty = scratchDirectory("no_media");
    fs::current_path(empty);
    moPEDirt dirt;
    moPEssao ssao;
    moPEDepthMotion blur;
    moFade fade;
    moSchattenlauf title;
    moUpdateParallaxHeight dents;
    moManager::getInstance()->initialize();
    frameTime = 0.1f;
    moTexture* source = filledTarget(grey);
    for (moAPostEffect* effect : std::initializer_list<moAPostEffect*>{&dirt, &ssao, &blur}) {
        effect->setSourceTexture(source->getTexture());
        effect->execute();
    }
    fade.execute();
    title.execute();
    dents.start(false);
    dents.execute();
    EXPECT_FALSE(framework.boxes.empty()) << "the missing files are reported";
    fs::current_path(MORROWLIGHT_SOURCE_DIR);
    fs::remove_all(empty);
}

// The fade, the title relief in the wall's height map and the swarm's dents
// in the floor's height map, checked on read-back targets.
#include "behaviour/moFade.h"
#include "behaviour/moSchattenlauf.h"
#include "behaviour/moSwarmTransformation.h"
#include "core/moManager.h"
#include "geometry/moBoxNode.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialParallax.h"
#include "simulation/moUpdateParallaxHeight.h"
#include "support/ScreenFixture.h"

#include <stb_image.h>

#include <array>
#include <functional>

namespace {

class OverlayTest : public ScreenFixture {
protected:
    // A node of the given name with a parallax material whose height map is
    // a render target, as the scene file's "parallaxspecial" gives it.
    moMaterialParallax& parallaxNode(const char* name) {
        node.setName(name);
        node.setSize(1, 1, 1);
        material.createHeightTarget();
        node.setMaterial(&material);
        scene.getRootNode()->addChild(&node);
        return material;
    }
    std::vector<float> heightMap() { return read(material.getHeightMap()->getSurface()); }
    // An image file as RGBA floats.
    static std::vector<float> image(const char* path, int& w, int& h) {
        int channels = 0;
        unsigned char* pixels = stbi_load(path, &w, &h, &channels, 4);
        std::vector<float> rgba(pixels, pixels + static_cast<std::size_t>(w * h * 4));
        for (float& v : rgba)
            v /= 255.0f;
        stbi_image_free(pixels);
        return rgba;
    }

    // The noise as the base quad draws it: its texture coordinates put v = 0
    // at the bottom, so the image lands upside down. (Texels fall half a
    // texel off pixel centres, as in Direct3D 9, so a pixel may show its
    // neighbour; the noise is smooth.)
    static float noiseAt(const std::vector<float>& noise, int x, int y) {
        return at(noise, 512, x, 511 - y)[0];
    }

    // In frames run without being shown, a pass that runs again next frame
    // leaves the map as it was, and the last pass of a run draws it (the
    // noise, which both passes lay first). `runAgain` sets whether the pass
    // re-queues itself.
    void expectOnlyTheLastPassDrawsWhileNotShown(const std::function<void()>& execute,
                                                 const std::function<void(bool)>& runAgain) {
        int w = 0, h = 0;
        const std::vector<float> noise = image("media/textures/noisedark512x512.jpg", w, h);
        moDeviceSurface* map = material.getHeightMap()->getSurface();
        screen->SetRenderTarget(0, map);
        screen->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00u, 1.0f, 0); // green marker
        screen->setDrawing(false);
        runAgain(true);
        execute();
        EXPECT_FALSE(screen->isDrawing());
        std::vector<float> pixels = heightMap();
        for (auto [x, y] : {std::pair{0, 0}, {256, 256}, {511, 511}})
            EXPECT_EQ(at(pixels, 512, x, y), (std::array<float, 4>{0, 1, 0, 1})) << x << "," << y;
        runAgain(false);
        execute();
        EXPECT_FALSE(screen->isDrawing());
        screen->setDrawing(true);
        pixels = heightMap();
        for (auto [x, y] : {std::pair{0, 0}, {256, 256}, {511, 511}, {100, 400}})
            EXPECT_NEAR(at(pixels, 512, x, y)[0], noiseAt(noise, x, y), 0.04f) << x << "," << y;
    }

    moBoxNode node;
    moMaterialParallax material;
};

} // namespace

TEST_F(OverlayTest, FadeRisesHoldsFallsAndEnds) {
    moFade fade;
    moManager::getInstance()->initialize();
    fade.setColor(1.0f, 0.0f, 0.0f);
    fade.setDuration(0.15f);
    frameTime = 0.05f;
    // What the fade drew over black: red = the opacity it drew with.
    auto drawn = [&] {
        screen->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        fade.execute();
        moDeviceSurface* back = nullptr;
        screen->GetRenderTarget(0, &back);
        const float red = at(read(back), screenW, 10, 10)[0];
        back->Release();
        return red;
    };
    // In: 0, 1/3, 2/3 drawn while the opacity climbs; from 0.15 s on, full.
    EXPECT_NEAR(drawn(), 0.0f, 0.01f);
    EXPECT_NEAR(drawn(), 0.333f, 0.01f);
    EXPECT_NEAR(drawn(), 0.667f, 0.01f);
    EXPECT_NEAR(fade.getOpacity(), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(drawn(), 1.0f, 0.01f);
    EXPECT_TRUE(fade.isRunning());
    // Started again while running: only colour and duration change.
    fade.setColor(0.0f, 1.0f, 0.0f);
    fade.setDuration(-0.5f);
    EXPECT_TRUE(fade.isRunning());
    EXPECT_EQ(fade.getOpacity(), 1.0f);
    // Out over 0.5 s: ten frames; the last still draws with 0.1 and ends it.
    int frames = 0;
    while (fade.isRunning() && frames < 20) {
        const float before = fade.getOpacity();
        screen->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        fade.execute();
        moDeviceSurface* back = nullptr;
        screen->GetRenderTarget(0, &back);
        EXPECT_NEAR(at(read(back), screenW, 5, 5)[1], before, 0.01f);
        back->Release();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(fade.getOpacity(), 0.0f);
    // A fade-out from 0 ends after one draw.
    fade.execute();
    EXPECT_FALSE(fade.isRunning());
}

TEST_F(OverlayTest, FadeRequeuesItselfOnlyWhileRunning) {
    moFade fade;
    moManager::getInstance()->initialize();
    frameTime = 0.1f;
    fade.setDuration(1.0f);
    scene.addPostEffectCommand(&fade, false);
    runSceneFrame(scene);
    EXPECT_EQ(scene.getPostEffectQueue()->currentSize(), 1u);
    fade.setDuration(-0.05f);
    runSceneFrame(scene); // 0.1 - 2 -> 0: ends
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(scene.getPostEffectQueue()->currentSize(), 0u);
    // A zero duration in a frame without time keeps a sound opacity.
    fade.setDuration(0.0f);
    frameTime = 0.0f;
    fade.execute();
    EXPECT_EQ(fade.getOpacity(), 0.0f);
}

TEST_F(OverlayTest, TitleSlidesThroughTheWallsHeightMap) {
    parallaxNode("parallaxwand");
    moSchattenlauf title;
    moManager::getInstance()->initialize();
    ASSERT_TRUE(title.isInitialised());
    frameTime = 2.5f;
    int w = 0, h = 0, tw = 0, th = 0;
    const std::vector<float> noise = image("media/textures/noisedark512x512.jpg", w, h);
    const std::vector<float> titleImage = image("media/textures/schattenlauf.png", tw, th);
    ASSERT_EQ(w, 512);
    // Time 0: the title lies wholly left of the map; only the noise is there.
    title.execute();
    std::vector<float> map = heightMap();
    for (auto [x, y] : {std::pair{0, 0}, {100, 300}, {256, 256}, {511, 511}, {400, 37}})
        EXPECT_NEAR(at(map, 512, x, y)[0], noiseAt(noise, x, y), 0.04f) << x << "," << y;
    // Time advances only in frames the command runs: 2.5 s a run.
    EXPECT_EQ(title.getTime(), 2.5f);
    for (int i = 0; i < 3; ++i)
        title.execute();
    EXPECT_EQ(title.getTime(), 10.0f);
    // Time 10: the title is centred and covers the map, mirrored left to
    // right as its quad's texture coordinates give it.
    title.execute();
    map = heightMap();
    // Block by block (32 x 32 texels of the map), the map's brightness is
    // that of the title image's matching block.
    for (int by = 0; by < 512; by += 32) {
        for (int bx = 0; bx < 512; bx += 32) {
            double mapSum = 0.0, titleSum = 0.0;
            for (int y = by; y < by + 32; ++y) {
                for (int x = bx; x < bx + 32; ++x) {
                    mapSum += at(map, 512, x, y)[0];
                    titleSum += at(titleImage, tw, (511 - x) * tw / 512, y * th / 512)[0];
                }
            }
            EXPECT_NEAR(mapSum / 1024.0, titleSum / 1024.0, 0.05) << bx << "," << by;
        }
    }
    // Without keep running it does not re-queue; with it, it does.
    EXPECT_EQ(scene.getUpdateQueue()->nextSize(), 0u);
    title.keepRunning = true;
    title.execute();
    EXPECT_EQ(scene.getUpdateQueue()->nextSize(), 1u);
}

TEST_F(OverlayTest, TitleWithoutItsWallOnlyKeepsTime) {
    moSchattenlauf title;
    moManager::getInstance()->initialize();
    EXPECT_FALSE(title.isInitialised());
    frameTime = 0.5f;
    title.execute();
    EXPECT_EQ(title.getTime(), 0.5f);
    EXPECT_EQ(title.getTargetSurface(), nullptr);
}

TEST_F(OverlayTest, SwarmPressesDentsIntoTheFloor) {
    parallaxNode("parallaxboden");
    moUpdateParallaxHeight dents;
    moSwarmTransformation member, other;
    member.setPosition(moVec3(50.0f, 7.0f, -50.0f)); // clip (0.5, 0.5) of the map
    dents.addSource(&member);
    dents.createImpulseQuads(3); // more quads than sources: one spot
    moManager::getInstance()->initialize();
    ASSERT_NE(dents.getHeightSurface(), nullptr);
    int w = 0, h = 0;
    const std::vector<float> noise = image("media/textures/noisedark512x512.jpg", w, h);
    // Not running: only the noise, and no re-queue.
    dents.execute();
    std::vector<float> map = heightMap();
    EXPECT_NEAR(at(map, 512, 384, 128)[0], noiseAt(noise, 384, 128), 0.04f);
    EXPECT_EQ(scene.getUpdateQueue()->nextSize(), 0u);
    // Running: a dark spot centred at clip (0.5, 0.5) = texel (384, 128),
    // fading out over 0.06 of the clip range (about 15 texels).
    dents.start(false);
    dents.execute();
    map = heightMap();
    EXPECT_LT(at(map, 512, 384, 128)[0], 0.02f);
    EXPECT_LT(at(map, 512, 388, 131)[0], noiseAt(noise, 388, 131) - 0.04f);
    for (auto [x, y] : {std::pair{384, 150}, {360, 128}, {100, 400}, {384, 384}})
        EXPECT_NEAR(at(map, 512, x, y)[0], noiseAt(noise, x, y), 0.04f) << x << "," << y;
    EXPECT_EQ(scene.getUpdateQueue()->nextSize(), 1u);
}

TEST_F(OverlayTest, TitleInFramesNotShownHoldsTheLastPassOfItsRun) {
    parallaxNode("parallaxwand");
    moSchattenlauf title; // at time 0 the title lies off the map: only the noise
    moManager::getInstance()->initialize();
    frameTime = 0.0f;
    expectOnlyTheLastPassDrawsWhileNotShown([&] { title.execute(); },
                                            [&](bool again) { title.keepRunning = again; });
}

TEST_F(OverlayTest, FloorDentsInFramesNotShownHoldTheLastPassOfTheirRun) {
    parallaxNode("parallaxboden");
    moUpdateParallaxHeight dents;
    moManager::getInstance()->initialize();
    expectOnlyTheLastPassDrawsWhileNotShown([&] { dents.execute(); },
                                            [&](bool again) { dents.setKeepRunning(again); });
}

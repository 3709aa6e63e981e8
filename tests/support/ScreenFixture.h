#pragma once

#include "core/moGlobals.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"
#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"
#include "support/TextureFill.h"

#include <filesystem>
#include <functional>
#include <memory>

// A device of its own with the configured screen size (what screen quads and
// screen textures take), the working directory at the source tree (effects/,
// media/) and a current scene; the stores are given back after each test.
class ScreenFixture : public DeviceFixture {
protected:
    static constexpr int screenW = 64, screenH = 64;

    void SetUp() override {
        DeviceFixture::SetUp();
        screen = std::make_unique<moDevice>(screenW, screenH, sharedWindow());
        std::string error;
        ASSERT_TRUE(screen->create(error)) << error;
        framework.device = screen.get();
        setFramework(&framework);
        saved_ = {screenWidth, screenHeight, frameTime};
        screenWidth = screenW;
        screenHeight = screenH;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(MORROWLIGHT_SOURCE_DIR);
        runSceneFrame(scene);
    }
    void TearDown() override {
        releaseManagedObjects();
        std::filesystem::current_path(previous_);
        screenWidth = std::get<0>(saved_);
        screenHeight = std::get<1>(saved_);
        frameTime = std::get<2>(saved_);
        setFramework(nullptr);
        screen.reset();
        DeviceFixture::TearDown();
    }
    // A screen-sized render target filled by f(x, y) -> RGBA bytes.
    moTexture* filledTarget(const std::function<std::array<std::uint8_t, 4>(int, int)>& f,
                            D3DFORMAT format = D3DFMT_A8R8G8B8) {
        moTexture* texture = createRenderTarget(format);
        fillTexels(texture, screenW, screenH, f);
        return texture;
    }
    // A surface read back as RGBA floats, rows from the top.
    std::vector<float> read(moDeviceSurface* surface) { return screen->readSurface(surface); }
    static std::array<float, 4> at(const std::vector<float>& rgba, int w, int x, int y) {
        const auto i = static_cast<std::size_t>((y * w + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    std::unique_ptr<moDevice> screen;
    RecordingFramework framework;
    moScene scene;

private:
    std::filesystem::path previous_;
    std::tuple<int, int, float> saved_;
};

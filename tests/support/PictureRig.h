#pragma once

#include "app/moWindow.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "math/moVec4.h"
#include "render/device/moDevice.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

// The side of a picture: MORROWLIGHT_PICTURE_SIZE when set (for pictures
// made for a look), otherwise the test's own.
inline int pictureSize(int fallback) {
    const char* text = std::getenv("MORROWLIGHT_PICTURE_SIZE");
    const int size = text != nullptr ? std::atoi(text) : 0;
    return size >= 16 && size <= 2048 ? size : fallback;
}

// A picture of a scene: its own device of the given size (the screen size
// while it lives), a camera with a perspective lens under the scene's
// root, and the standard schema drawing into the back buffer. Add nodes to
// `scene` and call `start`, then `look` from where you like. Declare the
// nodes after the rig, so that they go before it.
class PictureRig {
public:
    static constexpr std::uint32_t clearColor = 0xff182028u;

    PictureRig(int size, moWindow* window, RecordingFramework& framework)
        : PictureRig(size, size, window, framework) {}
    PictureRig(int width, int height, moWindow* window, RecordingFramework& framework)
        : width_(width), height_(height) {
        device_ = std::make_unique<moDevice>(width, height, window);
        created_ = device_->create(error);
        framework_ = &framework;
        framework.device = device_.get();
        saved_ = {screenWidth, screenHeight};
        screenWidth = width;
        screenHeight = height;
        runProgramFrame(scene); // the current scene
        moMatrix projection;
        dx::matrixPerspectiveFovLH(&projection.matrix, 0.6f,
                                   static_cast<float>(width) / static_cast<float>(height), 0.5f,
                                   100.0f);
        camera.setProjectionMatrix(projection);
        camera.setTransformation(&view);
        scene.getRootNode()->addChild(&camera);
        main.setPassLevel(0);
        main.setCamera(&camera);
        main.setCulling(&culling);
        main.setClearColor(clearColor);
    }
    // Gives back the process-wide stores before the device goes.
    ~PictureRig() {
        releaseManagedObjects();
        device_.reset();
        screenWidth = saved_.first;
        screenHeight = saved_.second;
        framework_->device = nullptr;
    }
    PictureRig(const PictureRig&) = delete;
    PictureRig& operator=(const PictureRig&) = delete;

    // False (and `error` says why) when the device could not be made.
    bool ready() const { return created_; }
    moDevice* getDevice() const { return device_.get(); }
    // After the nodes are in the scene: render targets, world matrices, the schema.
    void start() {
        moManager::getInstance()->initialize();
        scene.getRootNode()->getTransformation()->scheduleUpdate(&scene, false);
        scene.addUpdateCommand(&main, false);
    }
    // The picture from eye towards target, as RGBA rows from the top.
    std::vector<std::uint8_t> look(const moVec3& eye, const moVec3& target) {
        view.eye = eye;
        view.target = target;
        view.changed = true;
        view.scheduleUpdate(&scene, false);
        runProgramFrame(scene);
        runProgramFrame(scene);
        return device_->readBackBuffer();
    }
    // The pixel (column, row) a world point lands on in the last picture.
    std::array<int, 2> project(const moVec3& world) {
        moVec4 clip;
        camera.getViewProjectionMatrix()->transformVec4(clip, moVec4(world.x, world.y, world.z, 1));
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        return {static_cast<int>((x * 0.5f + 0.5f) * static_cast<float>(width_)),
                static_cast<int>((0.5f - y * 0.5f) * static_cast<float>(height_))};
    }
    // Whether the pixel holds something other than the clear colour.
    bool drawn(const std::vector<std::uint8_t>& rgba, std::array<int, 2> pixel) const {
        const auto i = static_cast<std::size_t>((pixel[1] * width_ + pixel[0]) * 4);
        const std::uint32_t argb = 0xff000000u | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
        return argb != clearColor;
    }
    // Share of pixels that differ from the clear colour.
    double covered(const std::vector<std::uint8_t>& rgba) const {
        int count = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x)
                count += drawn(rgba, {x, y});
        }
        return static_cast<double>(count) / (width_ * height_);
    }
    // The side of a square picture.
    int size() const { return width_; }

    moScene scene;
    moCamera camera;
    moLookAtTransformation view;
    moNoFrustumCulling culling;
    moStandardSchema main;
    std::string error;

private:
    int width_, height_;
    std::unique_ptr<moDevice> device_;
    bool created_ = false;
    RecordingFramework* framework_ = nullptr;
    std::pair<int, int> saved_;
};

#pragma once

#include "core/moGlobals.h"
#include "core/moManager.h"
#include "math/moVec4.h"
#include "render/device/moDevice.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

// A square picture of a scene: its own device of `size` pixels (the screen
// size while it lives), a camera with a perspective lens under the scene's
// root, and the standard schema drawing into the back buffer. Add nodes to
// `scene` and call `start`, then `look` from where you like. Declare the
// nodes after the rig, so that they go before it.
class PictureRig {
public:
    static constexpr std::uint32_t clearColor = 0xff182028u;

    PictureRig(int size, moWindow* window, RecordingFramework& framework) : size_(size) {
        device_ = std::make_unique<moDevice>(size, size, window);
        std::string error;
        created_ = device_->create(error);
        EXPECT_TRUE(created_) << error;
        framework_ = &framework;
        framework.device = device_.get();
        saved_ = {screenWidth, screenHeight};
        screenWidth = screenHeight = size;
        runProgramFrame(scene); // the current scene
        moMatrix projection;
        dx::matrixPerspectiveFovLH(&projection.matrix, 0.6f, 1.0f, 0.5f, 100.0f);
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

    bool ready() const { return created_; }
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
        return {static_cast<int>((x * 0.5f + 0.5f) * static_cast<float>(size_)),
                static_cast<int>((0.5f - y * 0.5f) * static_cast<float>(size_))};
    }
    // Whether the pixel holds something other than the clear colour.
    bool drawn(const std::vector<std::uint8_t>& rgba, std::array<int, 2> pixel) const {
        const auto i = static_cast<std::size_t>((pixel[1] * size_ + pixel[0]) * 4);
        const std::uint32_t argb = 0xff000000u | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
        return argb != clearColor;
    }
    // Share of pixels that differ from the clear colour.
    double covered(const std::vector<std::uint8_t>& rgba) const {
        int count = 0;
        for (int y = 0; y < size_; ++y) {
            for (int x = 0; x < size_; ++x)
                count += drawn(rgba, {x, y});
        }
        return static_cast<double>(count) / (size_ * size_);
    }
    int size() const { return size_; }

    moScene scene;
    moCamera camera;
    moLookAtTransformation view;
    moNoFrustumCulling culling;
    moStandardSchema main;

private:
    int size_;
    std::unique_ptr<moDevice> device_;
    bool created_ = false;
    RecordingFramework* framework_ = nullptr;
    std::pair<int, int> saved_;
};

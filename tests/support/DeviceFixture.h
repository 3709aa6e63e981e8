#pragma once

#include "app/moWindow.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceBuffer.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moFragmentLinker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A headless window shared by the tests of a program, and a fresh device per
// test. Every GL error during a test fails it.
class DeviceFixture : public testing::Test {
protected:
    static constexpr int width = 32;
    static constexpr int height = 16;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Links one vertex and one pixel stage from effect text (fragments named
    // in order); fails the test on any error.
    struct Stage {
        moDeviceShader* shader = nullptr;
        moConstantTable* table = nullptr;
    };
    Stage link(const std::string& effect, std::vector<std::string> fragments, const char* profile);
    // Binds both stages of a program.
    void use(const Stage& vs, const Stage& ps);
    // Draws a quad with positions in clip space, z 0..1, and texture
    // coordinates (u0, v0) at the top left to (u1, v1) at the bottom right.
    void drawQuad(float x0, float y0, float x1, float y1, float z = 0.5f, float u0 = 0.0f,
                  float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f);
    // The texel of a surface read back as RGBA floats.
    static std::vector<float> texel(const std::vector<float>& pixels, int w, int x, int y);
    // Writes the back buffer as a PNG beside the test binary (for a look).
    void writeBackBufferPng(const std::string& name);

    std::unique_ptr<moDevice> device;
    static moWindow* sharedWindow() { return window_; }

private:
    static moWindow* window_;
    long long errorsBefore_ = 0;
    std::vector<moDeviceResource*> keep_;
};

// The standard pass-through stages: position as given, texture set 0 to
// texture coordinate 0, vertex colour.
extern const char* passThroughEffect;

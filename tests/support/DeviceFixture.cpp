/*
 * Gives tests a working device: the first suite to run opens a window that later ones reuse, while
 * each test creates its own device in SetUp and loses it in TearDown. A test passes effect text to
 * link, binds the resulting pair with use, draws, then inspects pixels. link stores what it makes
 * in keep_, so a Stage stays valid until TearDown and the test must not release it.
 */
#include "support/DeviceFixture.h"

#include <stb_image_write.h>

#include <cstring>

moWindow* DeviceFixture::window_ = nullptr;

const char* passThroughEffect = R"(
// Stages that hand their inputs through unchanged.
#fragment passVS
void passVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
    s.outColor[0] = s.color;
}
#fragment texturePS
uniform sampler2D tex;
void texturePS(inout PSState s) {
    s.outColor[0] = texture(tex, s.tex[0].xy);
}
)";

void DeviceFixture::SetUpTestSuite() {
    if (window_ != nullptr)
        return;
    window_ = new moWindow();
    moWindowSettings settings;
    settings.title = "device tests";
    settings.width = width;
    settings.height = height;
    settings.headless = true;
    settings.glDebug = true;
    std::string error;
    ASSERT_TRUE(window_->open(settings, error)) << error;
    ASSERT_TRUE(moDevice::enableDebugOutput());
}

void DeviceFixture::SetUp() {
    ASSERT_NE(window_, nullptr);
    // Taken before the device is created, so errors raised during creation count too; the counter
    // is cumulative, hence the comparison with a starting value.
    errorsBefore_ = moDevice::getGlErrorCount();
    device = std::make_unique<moDevice>(width, height, window_);
    std::string error;
    ASSERT_TRUE(device->create(error)) << error;
}

void DeviceFixture::TearDown() {
    // Kept objects are released while the device still exists, and errors are compared only after
    // its destruction, so teardown errors also fail the test.
    for (moDeviceResource* r : keep_)
        r->Release();
    keep_.clear();
    device.reset();
    EXPECT_EQ(moDevice::getGlErrorCount(), errorsBefore_) << "OpenGL errors during the test";
}

DeviceFixture::Stage DeviceFixture::link(const std::string& effect,
                                         std::vector<std::string> fragments, const char* profile) {
    Stage stage;
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    EXPECT_EQ(moGatherFragments(effect, "test.fx", &buffer, &errors), D3D_OK) << errors;
    // ASSERT_ macros need a void function, so the failure is recorded by EXPECT_ and the caller
    // gets a Stage with two null pointers.
    if (buffer == nullptr)
        return stage;
    moFragmentLinker* linker = nullptr;
    moCreateFragmentLinker(device.get(), 0, &linker);
    linker->AddFragments(buffer);
    std::vector<moFragmentHandle> handles;
    for (const std::string& name : fragments)
        handles.push_back(linker->GetFragmentHandleByName(name));
    moShaderCode* code = nullptr;
    EXPECT_EQ(linker->LinkShader(profile, 0, handles.data(),
                                 static_cast<std::uint32_t>(handles.size()), &code, &errors),
              D3D_OK)
        << errors;
    if (code != nullptr) {
        stage.table = moConstantTable::create(code);
        // Every profile string other than exactly "vs_3_0" takes the pixel shader path.
        if (std::string(profile) == "vs_3_0")
            device->CreateVertexShader(code, &stage.shader);
        else
            device->CreatePixelShader(code, &stage.shader);
        code->Release();
        keep_.push_back(stage.shader);
        keep_.push_back(stage.table);
    }
    linker->Release();
    buffer->Release();
    return stage;
}

void DeviceFixture::use(const Stage& vs, const Stage& ps) {
    device->SetVertexShader(vs.shader);
    device->SetPixelShader(ps.shader);
}

void DeviceFixture::drawQuad(float x0, float y0, float x1, float y1, float z, float u0, float v0,
                             float u1, float v1) {
    struct Vertex {
        float x, y, z;
        std::uint32_t color;
        float u, v;
    };
    // Two clockwise triangles (front faces).
    const Vertex quad[6] = {{x0, y0, z, 0xffffffffu, u0, v0}, {x1, y0, z, 0xffffffffu, u1, v0},
                            {x0, y1, z, 0xffffffffu, u0, v1}, {x1, y0, z, 0xffffffffu, u1, v0},
                            {x1, y1, z, 0xffffffffu, u1, v1}, {x0, y1, z, 0xffffffffu, u0, v1}};
    moDeviceVertexBuffer* vb = nullptr;
    // These flags must match Vertex field by field: 12 bytes of position, 4 of colour and 8 of
    // texture coordinates, giving the 24-byte stride passed below.
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    ASSERT_EQ(
        device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT, &vb),
        D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    device->SetFVF(fvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    // Stream 0 is unbound first so that it no longer refers to the buffer released next.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

std::vector<float> DeviceFixture::texel(const std::vector<float>& pixels, int w, int x, int y) {
    // Four floats per texel, row by row: with w = 32, x = 3, y = 2 the index is (2 * 32 + 3) * 4 =
    // 268. w is the width of the surface read, which may differ from the fixture's.
    const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
        4u;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void DeviceFixture::writeBackBufferPng(const std::string& name) {
    const auto pixels = device->readBackBuffer();
    // Beside the test program, wherever the tests are run from.
    const std::string path = std::string(MORROWLIGHT_BINARY_DIR) + "/" + name;
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
}

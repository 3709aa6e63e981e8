// Draws through the device on llvmpipe and reads the results back.
#include "core/moGlobals.h"
#include "core/moMemoryLedger.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/device/moGlObjects.h"
#include "render/moKeepDrawing.h"
#include "support/DeviceFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// A "#fragment" line gives a piece of shader its name, and link() picks pieces by that name.
// valuePS writes a constant, twoTargetsPS one constant per colour target, and colorPS hands on the
// interpolated vertex colour.
const char* valueEffect = R"(
#fragment valuePS
uniform vec4 value;
void valuePS(inout PSState s) { s.outColor[0] = value; }
#fragment twoTargetsPS
uniform vec4 first;
uniform vec4 second;
void twoTargetsPS(inout PSState s) {
    s.outColor[0] = first;
    s.outColor[1] = second;
}
#fragment colorPS
void colorPS(inout PSState s) { s.outColor[0] = s.color[0]; }
)";

// Joins the fixture's pass-through source, which brings passVS and texturePS, the fragments above
// and what a single test adds. The one text serves for vertex and pixel stages alike.
std::string effects(const char* more = "") {
    return std::string(passThroughEffect) + valueEffect + more;
}

struct Rgba {
    float r, g, b, a;
};

// Makes a one-level render target and returns its level 0 surface with a reference the caller must
// release. If the caller asks for the texture as well, it gets a second reference to release.
moDeviceSurface* renderTarget(moDevice& device, int w, int h, D3DFORMAT format,
                              moDeviceTexture** texture = nullptr) {
    moDeviceTexture* t = nullptr;
    EXPECT_EQ(device.CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    moDeviceSurface* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    if (texture != nullptr)
        *texture = t;
    else
        t->Release(); // the surface keeps it alive
    return s;
}

// Back-buffer pixel as 0..255 values.
std::array<int, 4> pixel(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
        4u;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

using Px = std::array<int, 4>;

} // namespace

using DeviceTest = DeviceFixture;

// The same four numbers go into formats of different depth. Channels a format lacks read back as
// 0, or as 1 for alpha. In 8 bits, -2.5 clamps to 0, 3.25 and 100 clamp to 1, and 0.5 is stored as
// 128 of 255.
TEST_F(DeviceTest, RenderTargetFormatsKeepWhatTheyCanHold) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"valuePS"}, "ps_3_0");
    struct Case {
        D3DFORMAT format;
        Rgba expected;
        float tolerance;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0.0f, 1.0f, 1.0f, 128.0f / 255.0f}, 1e-6f}, // clamped to 0..1
        {D3DFMT_R32F, {-2.5f, 0.0f, 0.0f, 1.0f}, 0.0f},
        {D3DFMT_G32R32F, {-2.5f, 3.25f, 0.0f, 1.0f}, 0.0f},
        {D3DFMT_A32B32G32R32F, {-2.5f, 3.25f, 100.0f, 0.5f}, 0.0f},
        {D3DFMT_A16B16G16R16F, {-2.5f, 3.25f, 100.0f, 0.5f}, 0.0f},
    };
    // These values are exact in 16-bit floats as well as in 32-bit ones, which is why the float
    // formats can be checked with a tolerance of 0.
    const dx::Vec4 value{-2.5f, 3.25f, 100.0f, 0.5f};
    for (const Case& c : cases) {
        moDeviceSurface* target = renderTarget(*device, 8, 4, c.format);
        device->SetRenderTarget(0, target);
        // Without a depth surface or depth test, the colour format alone decides what is read
        // back.
        device->SetDepthStencilSurface(nullptr);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        use(vs, ps);
        ps.table->SetVector("value", &value);
        drawQuad(-1, 1, 1, -1);
        const auto pixels = device->readSurface(target);
        // The four corner texels show that the quad covers the target to its edges.
        for (int y : {0, 3}) {
            for (int x : {0, 7}) {
                const auto t = texel(pixels, 8, x, y);
                EXPECT_NEAR(t[0], c.expected.r, c.tolerance) << c.format;
                EXPECT_NEAR(t[1], c.expected.g, c.tolerance) << c.format;
                EXPECT_NEAR(t[2], c.expected.b, c.tolerance) << c.format;
                EXPECT_NEAR(t[3], c.expected.a, c.tolerance) << c.format;
            }
        }
        target->Release();
    }
}

TEST_F(DeviceTest, TwoRenderTargetsInOnePassAndClear) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"twoTargetsPS"}, "ps_3_0");
    moDeviceSurface* a = renderTarget(*device, 8, 4, D3DFMT_A32B32G32R32F);
    moDeviceSurface* b = renderTarget(*device, 8, 4, D3DFMT_A32B32G32R32F);
    device->SetRenderTarget(0, a);
    device->SetRenderTarget(1, b);
    device->SetDepthStencilSurface(nullptr);

    // Clear fills both targets with the ARGB colour.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80ff4000u, 1.0f, 0);
    for (moDeviceSurface* s : {a, b}) {
        const auto t = texel(device->readSurface(s), 8, 5, 2);
        EXPECT_FLOAT_EQ(t[0], 1.0f);
        EXPECT_FLOAT_EQ(t[1], 64.0f / 255.0f);
        EXPECT_FLOAT_EQ(t[2], 0.0f);
        EXPECT_FLOAT_EQ(t[3], 128.0f / 255.0f);
    }

    use(vs, ps);
    // Several values lie outside 0..1, so a clamp on the way into either float target would show.
    const dx::Vec4 first{1.5f, -1.0f, 0.25f, 7.0f}, second{-3.0f, 2.0f, 1e6f, 0.0f};
    ps.table->SetVector("first", &first);
    ps.table->SetVector("second", &second);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(texel(device->readSurface(a), 8, 1, 1),
              (std::vector<float>{1.5f, -1.0f, 0.25f, 7.0f}));
    EXPECT_EQ(texel(device->readSurface(b), 8, 1, 1),
              (std::vector<float>{-3.0f, 2.0f, 1e6f, 0.0f}));
    // With a first target of another size the second is left out (Direct3D 9
    // draws into targets of one size; GL would write the corner both share).
    moDeviceSurface* small = renderTarget(*device, 4, 2, D3DFMT_A32B32G32R32F);
    device->SetRenderTarget(0, small);
    // The second colour changes to 9 before the draw, so a write into b would be seen. Finding the
    // old values there proves that b was left out.
    const dx::Vec4 other{9.0f, 9.0f, 9.0f, 9.0f};
    ps.table->SetVector("second", &other);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(texel(device->readSurface(small), 4, 1, 1),
              (std::vector<float>{1.5f, -1.0f, 0.25f, 7.0f}));
    EXPECT_EQ(texel(device->readSurface(b), 8, 1, 1),
              (std::vector<float>{-3.0f, 2.0f, 1e6f, 0.0f}));
    device->SetRenderTarget(0, a);
    // The second target is taken off again before the surfaces are released, so that later draws
    // have a single target.
    device->SetRenderTarget(1, nullptr);
    small->Release();
    a->Release();
    b->Release();
}

// The benchmark's work counts: what was drawn, shaded, written and cleared,
// counted only for the surfaces a draw really uses.
TEST_F(DeviceTest, CountsTheWorkItIsAskedFor) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"valuePS"}, "ps_3_0");
    moDeviceSurface* target = renderTarget(*device, 16, 8, D3DFMT_A8R8G8B8);
    moDeviceSurface* other = renderTarget(*device, 4, 4, D3DFMT_A8R8G8B8);
    moDeviceSurface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 8, D3DFMT_D24S8, 0, 0, false, &depth), D3D_OK);
    device->SetRenderTarget(0, target);
    device->SetRenderTarget(1, other); // of another size: left out, not cleared
    device->SetDepthStencilSurface(depth);
    // The queries must be running before the first reading. Readings are running totals, so the
    // work of a stretch is the difference of two of them.
    device->startWorkQueries();
    const moWorkCounts before = device->readWork();

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    use(vs, ps);
    // At depth 0.5 this quad passes against the cleared 1.0 and writes 64 pixels. The next one, at
    // 0.7, fails over those and passes on the other 64.
    drawQuad(-1, 1, 0, -1, 0.5f); // the left half: 8 x 8 pixels
    drawQuad(-1, 1, 1, -1, 0.7f); // the whole target, behind the first on the left
    const moWorkCounts work = device->readWork() - before;
    EXPECT_EQ(work.drawCalls, 2u);
    EXPECT_EQ(work.triangles, 4u);
    // 128 pixels of colour and 128 of depth make 256. The 4x4 surface in slot 1 would add 16 if it
    // were counted.
    EXPECT_EQ(work.pixelsCleared, 16u * 8u * 2u); // colour and depth
    ASSERT_TRUE(work.hasSamplesPassed);
    EXPECT_EQ(work.samplesPassed, 64u + 64u); // the second quad passes on the right only
    // Drivers shade whole pixel quads, helpers included: at least what was written.
    if (work.hasFragmentsShaded) {
        EXPECT_GE(work.fragmentsShaded, work.samplesPassed);
    }
    other->Release();
    target->Release();
    depth->Release();
}

TEST_F(DeviceTest, ScissorRectLimitsDrawsAndClearsUntilTheTargetChanges) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"valuePS"}, "ps_3_0");
    moDeviceSurface* target = renderTarget(*device, 8, 4, D3DFMT_R32F);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // This clear comes before the scissor test is on and before the first reading, so it covers
    // the whole target and is not counted.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    use(vs, ps);
    // Right and bottom are exclusive: columns 2, 3 and 4 by rows 1 and 2 give 6 pixels.
    const RECT rect{2, 1, 5, 3}; // columns 2-4 of rows 1-2, rows counted from the top
    ASSERT_EQ(device->SetScissorRect(&rect), D3D_OK);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    device->startWorkQueries();
    const moWorkCounts before = device->readWork();
    const dx::Vec4 one{1, 0, 0, 0}, two{2, 0, 0, 0};
    ps.table->SetVector("value", &one);
    drawQuad(-1, 1, 1, -1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0); // inside only
    // The second rectangle holds one pixel, the top left one, which the clear just before did not
    // touch.
    const RECT corner{0, 0, 1, 1};
    device->SetScissorRect(&corner);
    drawQuad(-1, 1, 1, -1);
    const moWorkCounts work = device->readWork() - before;
    // The clear counts the 6 pixels of the rectangle, not the 32 of the target. The two draws
    // write 6 and 1, which gives the 7 samples below.
    EXPECT_EQ(work.pixelsCleared, 6u);
    if (work.hasSamplesPassed) {
        EXPECT_EQ(work.samplesPassed, 7u);
    }
    const auto pixels = device->readSurface(target);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The first draw put 1 into the six pixels and the clear took it out again, so the
            // corner pixel of the second draw is the only 1 left.
            const float expected = x == 0 && y == 0 ? 1.0f : 0.0f;
            EXPECT_EQ(texel(pixels, 8, x, y)[0], expected) << x << "," << y;
        }
    }
    // Setting the target again resets the rectangle to the whole target.
    device->SetRenderTarget(0, target);
    ps.table->SetVector("value", &two);
    drawQuad(-1, 1, 1, -1);
    RECT now{};
    device->GetScissorRect(&now);
    EXPECT_EQ(now.right, 8);
    EXPECT_EQ(now.bottom, 4);
    EXPECT_EQ(texel(device->readSurface(target), 8, 7, 3)[0], 2.0f);
    // A rectangle whose left edge lies right of its right edge is refused.
    const RECT backwards{5, 0, 2, 4};
    EXPECT_EQ(device->SetScissorRect(&backwards), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    target->Release();
}

TEST_F(DeviceTest, WithDrawingOffClearsAndDrawsDoNothingUnlessKeptOn) {
    // Frames run without being shown: nothing drawn, cleared or counted,
    // every state still set; a moKeepDrawing scope draws and then restores.
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"valuePS"}, "ps_3_0");
    moDeviceSurface* target = renderTarget(*device, 4, 2, D3DFMT_R32F);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    use(vs, ps);
    const dx::Vec4 one{1, 0, 0, 0}, two{2, 0, 0, 0};
    ps.table->SetVector("value", &one);
    drawQuad(-1, 1, 1, -1);
    // The target holds 1 at this point. The draw with 2 and the clear to 0 that follow must both
    // leave it at 1.
    const moWorkCounts before = device->readWork();
    device->setDrawing(false);
    ps.table->SetVector("value", &two);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Arguments are still checked while drawing is off: a count of one rectangle without a
    // rectangle array is an error, although the valid clear above returns success and does
    // nothing.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    const moWorkCounts skipped = device->readWork() - before;
    EXPECT_EQ(skipped.drawCalls, 0u);
    EXPECT_EQ(skipped.pixelsCleared, 0u);
    EXPECT_EQ(texel(device->readSurface(target), 4, 3, 1)[0], 1.0f);
    {
        // moKeepDrawing works on the global currentDevice, so the test points that at its own
        // device for the scope and puts the old pointer back afterwards.
        moDevice* const kept = currentDevice;
        currentDevice = device.get();
        {
            // The object turns drawing on for its lifetime. When the inner block ends, its
            // destructor restores the state it found, which was off, as the next check confirms.
            const moKeepDrawing keep;
            drawQuad(-1, 1, 1, -1); // the value set while off
        }
        EXPECT_FALSE(device->isDrawing());
        currentDevice = kept;
    }
    // The value 2 was set while drawing was off. That it arrives here shows that skipped draws do
    // not lose shader constants.
    EXPECT_EQ(texel(device->readSurface(target), 4, 3, 1)[0], 2.0f);
    device->setDrawing(true);
    target->Release();
}

// Two passes work together: the first counts the stencil up from 0 to 1 inside the band, the
// second draws a full quad that passes only where the stencil equals 1.
TEST_F(DeviceTest, StencilMaskKeepsDrawingInsideTheLetterboxBand) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // The mask: fixed function, positions as clip-space coordinates.
    dx::Matrix identity;
    dx::matrixIdentity(&identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Depth is neither tested nor written, so the mask leaves the depth values alone.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // A height of 0.75 in clip space lies (1 - 0.75) / 2 = 1/8 of the way down. On 16 rows the
    // band therefore starts at row 2 and ends before row 14.
    drawQuad(-1, 0.75f, 1, -0.75f);

    std::vector<std::uint8_t> stencil;
    moDeviceSurface* depth = nullptr;
    // The getter adds a reference, which the Release below gives back.
    device->GetDepthStencilSurface(&depth);
    device->readDepth(depth, &stencil);
    depth->Release();
    for (int y = 0; y < height; ++y) {
        const int expected = y >= 2 && y <= 13 ? 1 : 0; // rows 1/8 .. 7/8
        EXPECT_EQ(stencil[static_cast<std::size_t>(y * width + 5)], expected) << "row " << y;
    }

    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"valuePS"}, "ps_3_0");
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    // KEEP leaves the mask at 1. Had the increment stayed on, the red quad would count the band up
    // to 2 and a later EQUAL test against 1 would fail there.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    use(vs, ps);
    const dx::Vec4 red{1, 0, 0, 1};
    ps.table->SetVector("value", &red);
    drawQuad(-1, 1, 1, -1);
    const auto frame = device->readBackBuffer();
    for (int y = 0; y < height; ++y) {
        // Outside the band the pixels keep the cleared value, alpha 0 included.
        const Px expected = y >= 2 && y <= 13 ? Px{255, 0, 0, 255} : Px{0, 0, 0, 0};
        EXPECT_EQ(pixel(frame, width, 17, y), expected) << "row " << y;
    }
    writeBackBufferPng("device_stencil_band.png");
}

// Direct3D takes clip depth from 0 to 1, whereas OpenGL by default takes -1 to 1 and would store
// 0.25 as (0.25 + 1) / 2 = 0.625. The stored depth has to be the depth that was passed in.
TEST_F(DeviceTest, DepthRunsFromZeroToOne) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"colorPS"}, "ps_3_0");
    use(vs, ps);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawQuad(-1, 1, 0, -1, 0.25f); // left half
    // Depth 0 lies exactly on the near plane and must be drawn, not clipped.
    drawQuad(0, 1, 1, -1, 0.0f);   // right half at the near plane
    drawQuad(-1, 1, 1, -1, 0.75f); // behind both: fails the depth test
    moDeviceSurface* depth = nullptr;
    device->GetDepthStencilSurface(&depth);
    const auto z = device->readDepth(depth);
    depth->Release();
    // Column 3 lies in the left half and column 30 in the right one. Had the quad at 0.75 passed,
    // either value would have been overwritten with it.
    EXPECT_NEAR(z[static_cast<std::size_t>(5 * width + 3)], 0.25f, 1e-6f);
    EXPECT_NEAR(z[static_cast<std::size_t>(5 * width + 30)], 0.0f, 1e-6f);

    // Clearing to 0.5 shows that the clear depth is used as given: a quad at 1.0 is then behind it
    // and changes nothing.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    drawQuad(-1, 1, 1, -1, 1.0f); // farther than 0.5: rejected
    device->GetDepthStencilSurface(&depth);
    EXPECT_NEAR(device->readDepth(depth)[40], 0.5f, 1e-6f);
    depth->Release();
}

TEST_F(DeviceTest, ImagesAndRenderTargetsAreStoredTopRowFirst) {
    // A 2x4 image: red top row, blue bottom row, written through LockRect in
    // B, G, R, A byte order.
    moDeviceTexture* image = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(image->LockRect(0, &locked, 0), D3D_OK);
    // Two texels of four bytes make a row of 8 bytes, so the four rows take the 32 bytes cleared
    // below.
    EXPECT_EQ(locked.Pitch, 8);
    auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
    std::memset(bytes, 0, 32);
    for (int x = 0; x < 2; ++x) {
        std::uint8_t* top = bytes + 4 * x;
        top[2] = 255; // red
        top[3] = 255;
        // The bottom row is row 3, which starts 24 bytes into the image.
        std::uint8_t* bottom = bytes + 3 * locked.Pitch + 4 * x;
        bottom[0] = 255; // blue
        bottom[3] = 255;
    }
    image->UnlockRect(0);

    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"texturePS"}, "ps_3_0");
    use(vs, ps);
    device->SetTexture(ps.table->GetSamplerIndex("tex"), image);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    drawQuad(-1, 1, 1, -1); // (u, v) = (0, 0) at the top left
    auto frame = device->readBackBuffer();
    EXPECT_EQ(pixel(frame, width, 3, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, width, 3, height - 1), (Px{0, 0, 255, 255}));

    // Draw green into the top half of a render target, then show it.
    moDeviceTexture* targetTexture = nullptr;
    moDeviceSurface* target = renderTarget(*device, 8, 8, D3DFMT_A8R8G8B8, &targetTexture);
    // The back buffer is fetched before the target changes, so that it can be set again for the
    // second half of the test.
    moDeviceSurface* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    const Stage value = link(effects(), {"valuePS"}, "ps_3_0");
    use(vs, value);
    const dx::Vec4 green{0, 1, 0, 1};
    value.table->SetVector("value", &green);
    // From y = 1 down to y = 0 is the upper half of the target. Rows 0 to 3 turn green and the
    // lower ones keep the opaque black of the clear.
    drawQuad(-1, 1, 1, 0);
    const auto rt = device->readSurface(target);
    EXPECT_EQ(texel(rt, 8, 0, 0), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(texel(rt, 8, 0, 7), (std::vector<float>{0, 0, 0, 1}));

    // The texture may be sampled only after the device has stopped drawing into it, so the back
    // buffer goes back first.
    device->SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    use(vs, ps);
    device->SetTexture(ps.table->GetSamplerIndex("tex"), targetTexture);
    drawQuad(-1, 1, 1, -1);
    frame = device->readBackBuffer();
    EXPECT_EQ(pixel(frame, width, 3, 0), (Px{0, 255, 0, 255}));
    EXPECT_EQ(pixel(frame, width, 3, height - 1), (Px{0, 0, 0, 255}));
    device->SetTexture(0, nullptr);
    // renderTarget handed out two references here, one to the surface and one to the texture, and
    // both are given back.
    target->Release();
    targetTexture->Release();
    image->Release();
}

TEST_F(DeviceTest, PixelCentresFollowTheHalfPixelRule) {
    // A screen-sized image with a different colour in every texel, drawn with
    // texture coordinates shifted by half a texel (texel centres on pixel
    // centres, as Direct3D 9 has them), comes out texel for pixel. Rows are
    // sampled 1/128 texel early (see the device), which linear filtering shows
    // as at most 2 levels where neighbouring rows differ most.
    moDeviceTexture* image = nullptr;
    device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image);
    D3DLOCKED_RECT locked;
    image->LockRect(0, &locked, 0);
    auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bytes + y * locked.Pitch + 4 * x;
            // Bytes are in B, G, R, A order. Blue grows by 8 per column and green by 16 per row,
            // so a shift by one texel in either direction shows; red mixes both coordinates modulo
            // 256.
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 16);
            p[2] = static_cast<std::uint8_t>((x * 37 + y * 11) & 0xff);
            p[3] = 255;
        }
    }
    image->UnlockRect(0);
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"texturePS"}, "ps_3_0");
    use(vs, ps);
    const std::uint32_t stage = ps.table->GetSamplerIndex("tex");
    device->SetTexture(stage, image);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Half a texel is 0.5 / width in texture coordinates. Both ends of the quad's range move by
    // it, so the scale stays at one texel per pixel.
    const float a = 0.5f / width, b = 0.5f / height;
    for (const std::uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
        drawQuad(-1, 1, 1, -1, 0.5f, a, b, 1 + a, 1 + b);
        const auto frame = device->readBackBuffer();
        // Point filtering picks one texel and must match exactly. Linear filtering blends in a
        // little of the neighbouring row, hence the tolerance of 2.
        const int tolerance = filter == D3DTEXF_POINT ? 0 : 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The expected pixel is in R, G, B, A order, so the blue written first above comes
                // third here.
                const Px expected{(x * 37 + y * 11) & 0xff, y * 16, x * 8, 255};
                const Px actual = pixel(frame, width, x, y);
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(actual[c], expected[c], tolerance)
                        << x << "," << y << " filter " << filter;
            }
        }
    }
    device->SetTexture(stage, nullptr);
    image->Release();
}

TEST_F(DeviceTest, VertexShadersFetchFloatTexturesExactly) {
    // The vertex stage has no derivatives to choose a mipmap level from, so the fragment names
    // level 0 itself. With 4 texels, u = 0.625 is 2.5 / 4, the centre of texel 2.
    const char* fetch = R"(
#fragment fetchVS
uniform sampler2D heights;
void fetchVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outColor[0] = textureLod(heights, vec2(0.625, 0.5), 0.0);
}
)";
    const Stage vs = link(effects(fetch), {"fetchVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"colorPS"}, "ps_3_0");
    moDeviceTexture* heights = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 1, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F,
                                    D3DPOOL_DEFAULT, &heights),
              D3D_OK);
    D3DLOCKED_RECT locked;
    // A discarding lock gives no promise about the old contents, so the loop below writes all 16
    // floats of the 4 texels.
    heights->LockRect(0, &locked, D3DLOCK_DISCARD);
    auto* f = static_cast<float*>(locked.pBits);
    for (int i = 0; i < 16; ++i)
        f[i] = static_cast<float>(i);
    // Texel 2 occupies floats 8 to 11. The others keep their own index as value, so a fetch from
    // the wrong texel can be recognised by its numbers.
    f[8] = -7.5f;
    f[9] = 1000.25f;
    f[10] = 0.125f;
    f[11] = 42.0f;
    heights->UnlockRect(0);

    const std::uint32_t stage = vs.table->GetSamplerIndex("heights");
    // Vertex textures have sampler numbers of their own, starting at D3DVERTEXTEXTURESAMPLER0. An
    // unknown name gives noSampler instead of a usable number.
    EXPECT_EQ(stage, D3DVERTEXTEXTURESAMPLER0);
    EXPECT_EQ(vs.table->GetSamplerIndex("nothing"), moConstantTable::noSampler);
    moDeviceSurface* target = renderTarget(*device, 4, 4, D3DFMT_A32B32G32R32F);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(nullptr);
    device->SetTexture(stage, heights);
    // All corners fetch the same texel, so interpolation has nothing to change and colorPS writes
    // the fetched values as they are.
    use(vs, ps);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(texel(device->readSurface(target), 4, 2, 2),
              (std::vector<float>{-7.5f, 1000.25f, 0.125f, 42.0f}));
    device->SetTexture(stage, nullptr);
    target->Release();
    heights->Release();
}

TEST_F(DeviceTest, VolumeTexturesSampleTheirSlices) {
    moDeviceVolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
              D3D_OK);
    moDeviceVolume* level = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(0, &level), D3D_OK);
    D3DLOCKED_BOX box;
    ASSERT_EQ(level->LockBox(&box, 0), D3D_OK);
    // A row is 2 texels of 4 bytes, and a slice is 2 such rows, 16 bytes. Slice z thus starts at z
    // * 16.
    EXPECT_EQ(box.RowPitch, 8);
    EXPECT_EQ(box.SlicePitch, 16);
    auto* bytes = static_cast<std::uint8_t*>(box.pBits);
    for (int z = 0; z < 4; ++z) {
        for (int i = 0; i < 4; ++i) {
            std::uint8_t* p = bytes + z * box.SlicePitch + 4 * i;
            // The slices get red 0, 60, 120 and 180, far enough apart to tell which one was
            // sampled.
            p[2] = static_cast<std::uint8_t>(60 * z); // red
            p[3] = 255;
        }
    }
    level->UnlockBox();
    // Only the reference to the level is given back; the volume stays alive through its own.
    level->Release();

    const char* sample = R"(
#fragment volumePS
uniform sampler3D volume;
uniform float depth;
void volumePS(inout PSState s) { s.outColor[0] = texture(volume, vec3(0.25, 0.75, depth)); }
)";
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(sample), {"volumePS"}, "ps_3_0");
    use(vs, ps);
    device->SetTexture(ps.table->GetSamplerIndex("volume"), volume);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (int z = 0; z < 4; ++z) {
        // (z + 0.5) / 4 is the centre of slice z: 0.125, 0.375, 0.625 and 0.875. At a centre no
        // neighbouring slice is mixed in, so the colour can be compared exactly.
        ps.table->SetFloat("depth", (static_cast<float>(z) + 0.5f) / 4.0f);
        drawQuad(-1, 1, 1, -1);
        EXPECT_EQ(pixel(device->readBackBuffer(), width, 4, 4), (Px{60 * z, 0, 0, 255}))
            << "slice " << z;
    }
    device->SetTexture(ps.table->GetSamplerIndex("volume"), nullptr);
    volume->Release();
}

TEST_F(DeviceTest, CubeFacesAreRenderTargetsAndSampledByDirection) {
    moDeviceCubeTexture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &cube),
              D3D_OK);
    moDeviceSurface* backBuffer = nullptr;
    // The draws below go into the cube's faces, so the back buffer is kept for the sampling part.
    device->GetRenderTarget(0, &backBuffer);
    device->SetDepthStencilSurface(nullptr);
    // Red rises from 0x10 to 0x60 in the order of the face numbers: +X, -X, +Y, -Y, +Z, -Z. A
    // swapped pair of faces would show at once.
    const std::uint32_t colours[6] = {0xff100000u, 0xff200000u, 0xff300000u,
                                      0xff400000u, 0xff500000u, 0xff600000u};
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage value = link(effects(), {"valuePS"}, "ps_3_0");
    for (std::uint32_t face = 0; face < 6; ++face) {
        moDeviceSurface* surface = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface),
                  D3D_OK);
        EXPECT_EQ(surface->getWidth(), 4);
        device->SetRenderTarget(0, surface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colours[face], 1.0f, 0);
        // One face gets two colours, because plain faces would look the same upside down.
        if (face == D3DCUBEMAP_FACE_POSITIVE_Z) {
            // Green into the top half of +Z.
            use(vs, value);
            const dx::Vec4 green{0, 1, 0, 1};
            value.table->SetVector("value", &green);
            drawQuad(-1, 1, 1, 0);
        }
        // A surface is fetched anew for each face, and its reference is given back before the next
        // one.
        surface->Release();
    }
    // The -Z face is still the target at this point. It has to be replaced before the cube is
    // sampled, or the draw would read what it writes.
    device->SetRenderTarget(0, backBuffer);
    backBuffer->Release();

    const char* sample = R"(
#fragment cubePS
uniform samplerCube environment;
uniform vec4 direction;
void cubePS(inout PSState s) { s.outColor[0] = texture(environment, direction.xyz); }
)";
    const Stage ps = link(effects(sample), {"cubePS"}, "ps_3_0");
    use(vs, ps);
    device->SetTexture(ps.table->GetSamplerIndex("environment"), cube);
    struct Case {
        dx::Vec4 direction;
        Px expected;
    };
    // The two directions with z = 1 differ only in the sign of y: upwards must hit the green half
    // of +Z and downwards the 0x50 that the clear left. The remaining five look straight at the
    // other faces.
    const Case cases[] = {
        {{1, 0, 0, 0}, {0x10, 0, 0, 255}},     {{-1, 0, 0, 0}, {0x20, 0, 0, 255}},
        {{0, 1, 0, 0}, {0x30, 0, 0, 255}},     {{0, -1, 0, 0}, {0x40, 0, 0, 255}},
        {{0, -0.5f, 1, 0}, {0x50, 0, 0, 255}}, {{0, 0.5f, 1, 0}, {0, 255, 0, 255}},
        {{0, 0, -1, 0}, {0x60, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        ps.table->SetVector("direction", &c.direction);
        // The direction is a constant, so the whole frame has one colour and any pixel will do for
        // the check.
        drawQuad(-1, 1, 1, -1);
        EXPECT_EQ(pixel(device->readBackBuffer(), width, 8, 8), c.expected)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    }
    device->SetTexture(ps.table->GetSamplerIndex("environment"), nullptr);
    cube->Release();
}

TEST_F(DeviceTest, FixedFunctionDrawsLinesAndQuads) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
    dx::Matrix identity;
    dx::matrixIdentity(&identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // The layout has to match the FVF given below: three floats of position followed by the packed
    // ARGB colour, 16 bytes in all.
    struct Vertex {
        float x, y, z;
        std::uint32_t color;
    };
    // A yellow line through the centres of row 4, and a magenta quad over the
    // bottom left quarter (two clockwise triangles).
    const Vertex vertices[] = {
        {-1, 0.5f, 0.5f, 0xffffff00u}, {1, 0.5f, 0.5f, 0xffffff00u}, {-1, 0, 0.5f, 0xffff00ffu},
        {0, 0, 0.5f, 0xffff00ffu},     {-1, -1, 0.5f, 0xffff00ffu},  {0, 0, 0.5f, 0xffff00ffu},
        {0, -1, 0.5f, 0xffff00ffu},    {-1, -1, 0.5f, 0xffff00ffu},
    };
    moDeviceVertexBuffer* vb = nullptr;
    device->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                               D3DPOOL_DEFAULT, &vb);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, sizeof vertices);
    vb->Unlock();
    // With no vertex and no pixel shader set, the device falls back to its fixed-function path.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    // The line uses vertices 0 and 1. The triangle list starts at vertex 2 and takes two triangles
    // of three vertices, which uses up the eight.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 2), D3D_OK);
    const auto frame = device->readBackBuffer();
    writeBackBufferPng("device_fixed_function.png");
    for (int x : {1, 10, 20, 30})
        EXPECT_EQ(pixel(frame, width, x, 4), (Px{255, 255, 0, 255})) << x;
    // The rows above and below stay black, so the line is exactly one pixel thick.
    EXPECT_EQ(pixel(frame, width, 10, 3), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, width, 10, 5), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, width, 2, 12), (Px{255, 0, 255, 255}));
    EXPECT_EQ(pixel(frame, width, 20, 12), (Px{0, 0, 0, 255}));

    // Lit without lights: the material's emissive colour and diffuse alpha.
    device->SetRenderState(D3DRS_LIGHTING, 1);
    // With lighting on and no light set, only the emissive colour remains: 0.2, 0.4 and 0.6 of 255
    // are 51, 102 and 153. The vertex colours no longer show.
    D3DMATERIAL9 material{};
    material.Emissive = {0.2f, 0.4f, 0.6f, 0.0f};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 2);
    EXPECT_EQ(pixel(device->readBackBuffer(), width, 2, 12), (Px{51, 102, 153, 255}));
    // The buffer is taken off the stream before the test gives up its reference.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Clockwise triangles count as front faces, so D3DCULL_CCW removes the counter-clockwise ones.
// OpenGL's default is the opposite, which the device has to make up for.
TEST_F(DeviceTest, FrontFacesAreClockwiseOnScreen) {
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage ps = link(effects(), {"colorPS"}, "ps_3_0");
    struct Case {
        std::uint32_t cull;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    const Case cases[] = {
        {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const Case& c : cases) {
        // Each case starts from black, so a quad drawn by the case before cannot pass for one of
        // its own.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        use(vs, ps);
        drawQuad(-1, 1, 0, -1);     // left half, clockwise
        // Giving the right edge first swaps left and right, and that reverses the winding of both
        // triangles.
        drawQuad(1, 1, 0.001f, -1); // right half, mirrored: counter-clockwise
        const auto frame = device->readBackBuffer();
        // Comparing with 255 turns the pixel into drawn or not drawn, which is then set against
        // the flag of the case.
        EXPECT_EQ(pixel(frame, width, 4, 8)[0] == 255, c.clockwiseDrawn) << c.cull;
        EXPECT_EQ(pixel(frame, width, 28, 8)[0] == 255, c.counterClockwiseDrawn) << c.cull;
    }
}

TEST_F(DeviceTest, CreationRejectsWhatCannotExist) {
    moDeviceTexture* t = nullptr;
    // The refused textures are one without width, one with a depth format and a render target in
    // the managed pool; Direct3D 9 wants render targets in the default pool.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &t),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
        D3DERR_INVALIDCALL);
    // None of the failed calls wrote to the output pointer.
    EXPECT_EQ(t, nullptr);
    EXPECT_STREQ(moResultName(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    moDeviceMesh* mesh = nullptr;
    // Indices have 16 bits unless the mesh asks for 32, so 65536 vertices are too many.
    EXPECT_EQ(device->CreateMeshFVF(1, 65536, D3DXMESH_MANAGED, D3DFVF_XYZ, &mesh),
              D3DERR_INVALIDCALL);
    // A vertex format with blend weights is refused.
    EXPECT_EQ(device->CreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZB1, &mesh),
              D3DERR_INVALIDCALL);

    // A full mipmap chain for 0 levels and for automatic mipmaps.
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    // The chain halves the longer side down to 1: 16, 8, 4, 2, 1 are five levels, and the shorter
    // side stays at 1 once it gets there.
    EXPECT_EQ(t->GetLevelCount(), 5);
    t->Release();
    ASSERT_EQ(device->CreateTexture(16, 4, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                    D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    // One level was asked for, but automatic mipmaps bring the full chain all the same.
    EXPECT_EQ(t->GetLevelCount(), 5);
    t->Release();
}

TEST_F(DeviceTest, MemoryLedgerCountsWhatEachResourceStoresUntilItIsReleased) {
    using namespace moMemoryLedger;
    struct Case {
        const char* name;
        Kind kind;
        long long bytes;
        std::function<moDeviceResource*()> make;
    };
    // The sizes follow from the formats. The float target has 32 pixels of 16 bytes, 512 in all;
    // the depth surface has 32 of 4 bytes, 128; the cube map has six faces of 21 texels, 504
    // bytes; the volume has 16 texels, 64 bytes.
    const Case cases[] = {
        // 16 x 4 RGBA with its mipmaps 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        {"image", images, 4 * (64 + 16 + 4 + 2 + 1),
         [&]() -> moDeviceResource* {
             moDeviceTexture* t = nullptr;
             device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
             return t;
         }},
        {"float target", renderTargets, 16 * 8 * 4,
         [&]() -> moDeviceResource* {
             moDeviceTexture* t = nullptr;
             device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                   D3DPOOL_DEFAULT, &t);
             return t;
         }},
        {"depth surface", renderTargets, 4 * 8 * 4,
         [&]() -> moDeviceResource* {
             moDeviceSurface* s = nullptr;
             device->CreateDepthStencilSurface(8, 4, D3DFMT_D24S8, 0, 0, false, &s);
             return s;
         }},
        {"cube map", cubeMaps, 6 * 4 * (16 + 4 + 1),
         [&]() -> moDeviceResource* {
             moDeviceCubeTexture* t = nullptr;
             device->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
             return t;
         }},
        {"volume", volumes, 4 * 4 * 2 * 2,
         [&]() -> moDeviceResource* {
             moDeviceVolumeTexture* t = nullptr;
             device->CreateVolumeTexture(4, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
             return t;
         }},
        // The buffer and the engine's copy of it.
        {"vertex buffer", meshes, 2 * 96,
         [&]() -> moDeviceResource* {
             moDeviceVertexBuffer* b = nullptr;
             device->CreateVertexBuffer(96, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &b);
             return b;
         }},
    };
    for (const Case& c : cases) {
        // Other resources may be alive already, so the change is measured and not the total.
        const long long before = live(c.kind);
        moDeviceResource* resource = c.make();
        ASSERT_NE(resource, nullptr) << c.name;
        EXPECT_EQ(live(c.kind) - before, c.bytes) << c.name;
        EXPECT_GE(peak(c.kind), live(c.kind)) << c.name;
        // The maker returned the only reference, so this one call frees the resource and the count
        // has to fall back to where it was.
        resource->Release();
        EXPECT_EQ(live(c.kind), before) << c.name;
    }
    const std::string table = moMemoryLedger::table("in the test");
    // rfind with position 0 can match only at the start, so this asks whether the table begins
    // with these words.
    EXPECT_EQ(table.rfind("Memory in the test: resident ", 0), 0u) << table;
    EXPECT_NE(table.find("render targets"), std::string::npos) << table;
    EXPECT_NE(table.find("the rest"), std::string::npos) << table;
}

TEST_F(DeviceTest, FeedbackCheckNamesADrawThatSamplesItsOwnTarget) {
    const char* sample = R"(
#fragment copyPS
uniform sampler2D source;
void copyPS(inout PSState s) { s.outColor[0] = texture(source, s.tex[0].xy); }
)";
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage copy = link(effects(sample), {"copyPS"}, "ps_3_0");
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    moDeviceTexture* a = nullptr;
    // Two targets of the same kind stand for the usual pair in which a pass reads one and writes
    // the other.
    moDeviceTexture* b = nullptr;
    for (moDeviceTexture** t : {&a, &b})
        ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, t),
                  D3D_OK);
    moDeviceSurface* intoA = nullptr;
    a->GetSurfaceLevel(0, &intoA);
    moDeviceSurface* kept = nullptr;
    device->GetRenderTarget(0, &kept);
    use(vs, copy);
    const std::uint32_t stage = copy.table->GetSamplerIndex("source");
    // The callback supplies the name of the running pass, which the message below repeats.
    moDevice::enableFeedbackCheck([] { return std::string("the test's pass"); });
    // The loop count belongs to the class, not to one device, and keeps running, so the test
    // compares it with the value from before.
    const long long before = moDevice::getFeedbackLoopCount();
    testing::internal::CaptureStderr();
    device->SetRenderTarget(0, intoA);
    device->SetTexture(stage, b); // from the partner: no loop
    drawQuad(-1, 1, 1, -1);
    device->SetTexture(stage, a); // from itself: a loop, twice, printed once
    drawQuad(-1, 1, 1, -1);
    drawQuad(-1, 1, 1, -1);
    device->setDrawing(false); // a draw that does not happen cannot loop
    drawQuad(-1, 1, 1, -1);
    device->setDrawing(true);
    const std::string err = testing::internal::GetCapturedStderr();
    // The check is switched off before the results are compared, so that it does not stay on for
    // other tests.
    moDevice::disableFeedbackCheck();
    device->SetTexture(stage, nullptr);
    device->SetRenderTarget(0, kept);
    // Of the four draws, the two that sampled texture a while drawing into it count. The message
    // names the sampler, the size, the GL texture and the target slot, and is printed once for
    // both.
    EXPECT_EQ(moDevice::getFeedbackLoopCount() - before, 2);
    EXPECT_EQ(err, "morrowlight: feedback loop in the test's pass: \"source\" samples the 8x4 "
                   "texture (GL " +
                       std::to_string(a->getGlName()) + ") it draws into as colour target 0\n");
    kept->Release();
    intoA->Release();
    a->Release();
    b->Release();
}

TEST_F(DeviceTest, BlendingBorderAddressingAndAutomaticMipmaps) {
    // textureLod takes the level from the constant, so the test can look at one chosen mipmap
    // regardless of the size on screen.
    const char* sample = R"(
#fragment lodPS
uniform sampler2D tex;
uniform vec4 at;
void lodPS(inout PSState s) { s.outColor[0] = textureLod(tex, at.xy, at.z); }
)";
    const Stage vs = link(effects(), {"passVS"}, "vs_3_0");
    const Stage value = link(effects(), {"valuePS"}, "ps_3_0");
    const Stage lod = link(effects(sample), {"lodPS"}, "ps_3_0");
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    // A render target with automatic mipmaps: its smallest levels follow
    // what was drawn into level 0 by the time it is sampled.
    moDeviceTexture* target = nullptr;
    // 0 levels ask for the full chain: 16, 8, 4, 2 and 1, numbered 0 to 4.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                    D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    moDeviceSurface* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    moDeviceSurface* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);
    device->SetRenderTarget(0, surface);
    // The clear writes level 0 alone; blue can reach the others only through the automatic
    // mipmaps.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ffu, 1.0f, 0); // blue
    // The texture has to stop being the target before it is sampled below.
    device->SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    surface->Release();

    use(vs, lod);
    const std::uint32_t stage = lod.table->GetSamplerIndex("tex");
    device->SetTexture(stage, target);
    // A mipmap filter must be set, because with D3DTEXF_NONE sampling stays on level 0 and the
    // chain would not be tested.
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // The third component is the level: 4 is the 1 x 1 end of the chain.
    const dx::Vec4 smallest{0.5f, 0.5f, 4.0f, 0.0f};
    lod.table->SetVector("at", &smallest);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(pixel(device->readBackBuffer(), width, 3, 3), (Px{0, 0, 255, 255}));

    // Border addressing answers the border colour outside 0..1.
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetSamplerState(stage, D3DSAMP_BORDERCOLOR, 0xff00ff00u);
    std::uint32_t read = 0;
    device->GetSamplerState(stage, D3DSAMP_ADDRESSU, &read);
    EXPECT_EQ(read, static_cast<std::uint32_t>(D3DTADDRESS_BORDER));
    // u = 1.5 is outside the image while v = 0.5 is inside, so the border mode of U alone decides
    // the colour.
    const dx::Vec4 outside{1.5f, 0.5f, 0.0f, 0.0f};
    lod.table->SetVector("at", &outside);
    drawQuad(-1, 1, 1, -1);
    EXPECT_EQ(pixel(device->readBackBuffer(), width, 3, 3), (Px{0, 255, 0, 255}));
    device->SetTexture(stage, nullptr);
    target->Release();

    // Source alpha over what is there: half red over green.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The blend below needs the green that the border draw left in the back buffer.
    use(vs, value);
    const dx::Vec4 halfRed{1, 0, 0, 0.5f};
    value.table->SetVector("value", &halfRed);
    drawQuad(-1, 1, 1, -1);
    const Px blended = pixel(device->readBackBuffer(), width, 3, 3);
    // Red is 1 * 0.5 and green 1 * (1 - 0.5), both 127.5 of 255. Rounding may go either way, so
    // one level of difference is allowed; blue is 0 on both sides and stays exact.
    EXPECT_NEAR(blended[0], 128, 1);
    EXPECT_NEAR(blended[1], 128, 1);
    EXPECT_EQ(blended[2], 0);
}

// Every GL object the device layer makes is counted until it is deleted, so
// that a run can tell what it left behind at shutdown.
TEST_F(DeviceTest, GlObjectsAreCountedUntilTheyAreDeleted) {
    using namespace moGlObjects;
    // The fixture's own device has objects alive too, so the end of the test is compared with this
    // number and not with 0.
    const long long before = liveTotal();
    {
        moDevice second(width, height, sharedWindow());
        std::string error;
        ASSERT_TRUE(second.create(error)) << error;
        EXPECT_GT(live(pipeline), 0);
        EXPECT_GT(live(sampler), 0);
        // Taken after the second device is complete, so that its own pipelines and samplers do not
        // mix with the four objects made below.
        const long long made = liveTotal();
        moDeviceSurface* target = renderTarget(second, 8, 4, D3DFMT_A8R8G8B8);
        moDeviceSurface* depth = nullptr;
        ASSERT_EQ(second.CreateDepthStencilSurface(8, 4, D3DFMT_D24S8, 0, 0, false, &depth),
                  D3D_OK);
        moDeviceVertexBuffer* buffer = nullptr;
        ASSERT_EQ(second.CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
        moDeviceSurface* backBuffer = nullptr;
        second.GetRenderTarget(0, &backBuffer);
        second.SetRenderTarget(0, target);
        second.SetDepthStencilSurface(depth);
        // The clear makes the device actually use the two surfaces together, so their framebuffer
        // exists by the time of the count.
        second.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // A texture, a renderbuffer, a buffer and the framebuffer binding them.
        EXPECT_EQ(liveTotal(), made + 4) << summary();
        // The surfaces are taken off the device before they are released.
        second.SetRenderTarget(0, backBuffer);
        backBuffer->Release();
        second.SetDepthStencilSurface(nullptr);
        buffer->Release();
        depth->Release();
        target->Release();
        // Here it is enough that the number has fallen. The exact balance is checked after the
        // block, when the device itself is gone with what it still held.
        EXPECT_LT(liveTotal(), made + 4) << summary();
    }
    EXPECT_EQ(liveTotal(), before) << summary();
    device->invalidateGlState(); // the fixture's device goes on in the same context
}

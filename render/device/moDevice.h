#pragma once

#include "core/moWorkCounts.h"
#include "math/dxmath.h"
#include "render/device/moDeviceTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct moSwapChain;
class moDeviceBaseTexture;
class moDeviceTexture;
class moDeviceCubeTexture;
class moDeviceVolumeTexture;
class moDeviceSurface;
class moDeviceBuffer;
class moDeviceVertexBuffer;
class moDeviceIndexBuffer;
class moDeviceMesh;
class moDeviceShader;
class moShaderCode;

// The graphics device: the operations of a Direct3D 9 device with their
// semantics, on an OpenGL 4.5 core context.
//  - Matrices are D3DX row-vector matrices, uploaded as they are.
//  - Depth runs 0..1; render targets and images are stored top row first.
//  - Pixel centres lie on whole coordinates as in Direct3D 9 (the half-pixel
//    rule), so screen quads with half-texel offsets map texels to pixels.
//  - Front faces are clockwise on screen; D3DCULL_CCW (the default) culls the others.
//  - Vertex and pixel shaders are bound separately; without one, a built-in
//    fixed-function stand-in draws with the world, view and projection
//    transforms and the material.
// The device draws into its own back buffer (A8R8G8B8 with a D24S8 depth
// surface); Present copies it to the window and swaps, so screenshots behave
// the same windowed and headless. Create it with the context current and
// destroy it before the context.
class moDevice {
public:
    moDevice(int backBufferWidth, int backBufferHeight, moSwapChain* swapChain);
    ~moDevice();
    moDevice(const moDevice&) = delete;
    moDevice& operator=(const moDevice&) = delete;

    // Whether the current context offers what the renderer needs (OpenGL 4.5
    // core); otherwise `reason` says what is missing.
    static bool isContextAcceptable(std::string& reason);
    // The current context's GL_RENDERER, GL_VERSION and GL_VENDOR strings.
    static void driverStrings(std::string& renderer, std::string& version, std::string& vendor);
    // Creates the back buffer and the device's own GL objects.
    bool create(std::string& error);

    // Forgets what the device believes GL has bound, so that the next draw
    // binds everything again: for code that makes GL calls of its own between
    // the device's (the plain-GL floors of the benchmarks).
    void invalidateGlState();

    // The largest width or height a 2D texture may have (the device caps'
    // MaxTextureWidth / MaxTextureHeight).
    int GetMaxTextureSize() const;

    // --- creation; the caller owns one reference of what it receives
    moResult CreateTexture(int width, int height, int levels, std::uint32_t usage, D3DFORMAT format,
                           D3DPOOL pool, moDeviceTexture** texture);
    moResult CreateCubeTexture(int edge, int levels, std::uint32_t usage, D3DFORMAT format,
                               D3DPOOL pool, moDeviceCubeTexture** texture);
    moResult CreateVolumeTexture(int width, int height, int depth, int levels, std::uint32_t usage,
                                 D3DFORMAT format, D3DPOOL pool, moDeviceVolumeTexture** texture);
    moResult CreateDepthStencilSurface(int width, int height, D3DFORMAT format, int multiSample,
                                       int multiSampleQuality, bool discard,
                                       moDeviceSurface** surface);
    moResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                D3DPOOL pool, moDeviceVertexBuffer** buffer);
    moResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DPOOL pool,
                               moDeviceIndexBuffer** buffer);
    moResult CreateVertexShader(moShaderCode* code, moDeviceShader** shader);
    moResult CreatePixelShader(moShaderCode* code, moDeviceShader** shader);
    // The counterpart of D3DXCreateMeshFVF: 16-bit indices, at most 65535 vertices.
    moResult CreateMeshFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                           std::uint32_t fvf, moDeviceMesh** mesh);

    // --- state
    moResult SetVertexShader(moDeviceShader* shader);
    moResult SetPixelShader(moDeviceShader* shader);
    moResult SetTexture(std::uint32_t stage, moDeviceBaseTexture* texture);
    moDeviceBaseTexture* getTexture(std::uint32_t stage) const;
    moResult SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value);
    moResult GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type,
                             std::uint32_t* value) const;
    moResult SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value);
    moResult GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) const;
    moResult SetFVF(std::uint32_t fvf);
    moResult SetStreamSource(std::uint32_t stream, moDeviceVertexBuffer* buffer,
                             std::uint32_t offset, std::uint32_t stride);
    moResult SetTransform(D3DTRANSFORMSTATETYPE state, const dx::Matrix* matrix);
    moResult SetMaterial(const D3DMATERIAL9* material);
    // Pixels outside the rectangle are neither drawn nor cleared while
    // D3DRS_SCISSORTESTENABLE is on; setting render target 0 resets it to
    // the whole target, as Direct3D 9 does.
    moResult SetScissorRect(const RECT* rect);
    moResult GetScissorRect(RECT* rect) const;

    // --- targets; Get… hands out a reference, Set… resets the viewport to the
    // whole of render target 0, as Direct3D 9 does
    moResult GetRenderTarget(std::uint32_t index, moDeviceSurface** surface);
    moResult SetRenderTarget(std::uint32_t index, moDeviceSurface* surface);
    moResult GetDepthStencilSurface(moDeviceSurface** surface);
    moResult SetDepthStencilSurface(moDeviceSurface* surface);
    // Clears the bound render targets, depth and stencil. Rectangles are not supported.
    moResult Clear(std::uint32_t count, const void* rects, std::uint32_t flags, std::uint32_t color,
                   float z, std::uint32_t stencil);

    // --- drawing
    // While drawing is off, clears and draws do nothing and count nothing
    // (after the same checks of their arguments); every state is still set.
    // For frames that are run but never shown.
    void setDrawing(bool on) { drawing_ = on; }
    bool isDrawing() const { return drawing_; }
    moResult BeginScene();
    moResult EndScene();
    moResult DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                           std::uint32_t primitiveCount);
    moResult Present();

    // --- for the layer's own objects
    moResult drawIndexed(std::uint32_t fvf, moDeviceVertexBuffer* vertices,
                         moDeviceIndexBuffer* indices, std::uint32_t indexCount);
    void forgetSurface(const moDeviceSurface* surface);
    // A GL buffer is about to be deleted (its name may be reused).
    void forgetBuffer(unsigned buffer);

    // --- inspection (screenshots, tests)
    int getBackBufferWidth() const { return width_; }
    int getBackBufferHeight() const { return height_; }
    // The back buffer as RGBA8 rows, top row first.
    std::vector<std::uint8_t> readBackBuffer();
    // Waits until every command given so far has been carried out (timing).
    void finish();
    // The work asked of the device since it was created: draw calls,
    // triangles and cleared pixels always; once queries are started, also the
    // fragments shaded (where the driver has pipeline-statistics queries) and
    // the samples written. Reading waits until the work is done.
    void startWorkQueries();
    moWorkCounts readWork();
    // A colour surface as RGBA floats, top row first (formats with fewer
    // channels read 0 for the missing ones, alpha 1).
    std::vector<float> readSurface(moDeviceSurface* surface);
    // A depth surface's depth values, top row first; with stencil, the stencil too.
    std::vector<float> readDepth(moDeviceSurface* surface,
                                 std::vector<std::uint8_t>* stencil = nullptr);

    // A draw that samples a texture it renders into (colour target or
    // depth) is a feedback loop: llvmpipe forgives it, GPUs give undefined
    // pictures. Once enabled, every draw is checked; each loop is printed
    // once, naming the pass `passName` answers, the sampler and the
    // attachment, and counted. Off, a draw pays one test.
    static void enableFeedbackCheck(std::function<std::string()> passName);
    static void disableFeedbackCheck();
    static long long getFeedbackLoopCount();

    // With a debug context: GL errors reported so far (each is also printed).
    static bool enableDebugOutput();
    static long long getGlErrorCount();
    // Deprecated, undefined, unportable or slow use the driver reported.
    static long long getGlWarningCount();

private:
    struct SamplerStage {
        std::array<std::uint32_t, 14> states{};
        moDeviceBaseTexture* texture = nullptr;
        unsigned sampler = 0;
        bool dirty = true;
        bool bindingDirty = true;
        unsigned boundTarget = 0;
    };
    struct Framebuffer {
        moDeviceSurface* targets[2];
        moDeviceSurface* depth;
        unsigned name;
    };
    struct VertexLayout {
        std::uint32_t fvf;
        unsigned vao;
        std::uint32_t stride;
        // What the vertex array is bound to, to skip rebinding the same.
        unsigned buffer;
        std::uint32_t offset;
        std::uint32_t boundStride;
        unsigned indexBuffer;
    };

    static int unitOfStage(std::uint32_t stage);
    moResult prepareDraw(std::uint32_t fvf);
    void checkFeedback(const moShaderCode* vertexCode, const moShaderCode* pixelCode,
                       bool fixedTextured);
    unsigned framebufferFor(moDeviceSurface* t0, moDeviceSurface* t1, moDeviceSurface* depth);
    VertexLayout* layoutFor(std::uint32_t fvf);
    void bindVertices(VertexLayout& layout, unsigned buffer, std::uint32_t offset,
                      std::uint32_t stride);
    void applyRenderStates();
    void applyScissor(bool forDrawing);
    void applySampler(int unit, SamplerStage& stage);
    void markTargetsRendered();
    void bindFramebuffer();
    template <class T> static void replaceReference(T*& slot, T* value);

    int width_;
    int height_;
    moSwapChain* swapChain_;

    moDeviceTexture* backBuffer_ = nullptr;
    moDeviceSurface* backBufferSurface_ = nullptr;
    moDeviceSurface* autoDepthStencil_ = nullptr;

    moDeviceSurface* renderTargets_[2] = {nullptr, nullptr};
    moDeviceSurface* depthStencil_ = nullptr;
    bool framebufferDirty_ = true;
    unsigned currentFramebuffer_ = 0;
    std::vector<Framebuffer> framebuffers_;

    moDeviceShader* vertexShader_ = nullptr;
    moDeviceShader* pixelShader_ = nullptr;
    struct FixedLocations {
        int world, view, projection, litColor, lighting, hasDiffuse, useTexture;
    };
    FixedLocations fixed_{};
    moShaderCode* fixedVertex_ = nullptr; // the stand-ins' programs
    moShaderCode* fixedPixel_ = nullptr;
    unsigned pipeline_ = 0;
    unsigned boundVertexProgram_ = 0;
    unsigned boundPixelProgram_ = 0;
    unsigned boundVertexArray_ = 0;

    std::array<std::uint32_t, 256> renderStates_{};
    bool renderStatesDirty_ = true;
    RECT scissor_{0, 0, 0, 0};

    std::array<SamplerStage, moPixelSamplerCount + moVertexSamplerCount> stages_;
    std::uint32_t dirtyStages_ = 0xfffffu; // one bit per stage whose GL side is stale
    std::uint32_t texturedStages_ = 0;     // one bit per stage holding a texture

    std::uint32_t fvf_ = 0;
    moDeviceVertexBuffer* stream_ = nullptr;
    std::uint32_t streamOffset_ = 0;
    std::uint32_t streamStride_ = 0;
    std::vector<VertexLayout> layouts_;

    dx::Matrix world_{};
    dx::Matrix view_{};
    dx::Matrix projection_{};
    D3DMATERIAL9 material_{};
    bool inScene_ = false;
    bool drawing_ = true;
    unsigned presentFramebuffer_ = 0;

    moWorkCounts work_;
    unsigned fragmentQuery_ = 0; // running while counting, 0 where unsupported
    unsigned samplesQuery_ = 0;
    std::uint64_t drawsAtLastRead_ = 0; // draw calls when the queries were last read
};

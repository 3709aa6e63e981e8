#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct moSwapChain;

// The graphics device: Direct3D 9 semantics on an OpenGL 4.5 core context.
// Depth runs 0..1 and render targets are stored top-down (row 0 is the top of
// the picture), like Direct3D. The device always draws into its own back
// buffer (RGBA8 colour, depth 24 / stencil 8); Present copies it to the window
// and swaps, so screenshots behave the same windowed and headless.
// Create it with the context current; destroy it before the context.
class moDevice {
public:
    // Clear flags.
    static constexpr std::uint32_t clearTarget = 1;
    static constexpr std::uint32_t clearZBuffer = 2;
    static constexpr std::uint32_t clearStencil = 4;

    moDevice(int backBufferWidth, int backBufferHeight, moSwapChain* swapChain);
    ~moDevice();
    moDevice(const moDevice&) = delete;
    moDevice& operator=(const moDevice&) = delete;

    // Whether the context offers what the renderer needs (OpenGL 4.5 core);
    // otherwise `reason` says what is missing. Call before create().
    static bool isContextAcceptable(std::string& reason);

    // Creates the back buffer. Answers false with a reason on failure.
    bool create(std::string& error);

    // Clears the current render target: colour as 0xAARRGGBB, depth, stencil.
    void Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil);
    void BeginScene();
    void EndScene();
    // Copies the back buffer to the window (scaled to its drawable) and swaps.
    void Present();

    int getBackBufferWidth() const { return width_; }
    int getBackBufferHeight() const { return height_; }
    // The back buffer as RGBA8 rows, top row first.
    std::vector<std::uint8_t> readBackBuffer() const;

    // With a debug context: OpenGL errors reported so far (each is also printed).
    static bool enableDebugOutput();
    static long long getGlErrorCount();

private:
    int width_;
    int height_;
    moSwapChain* swapChain_;
    unsigned backBufferFramebuffer_ = 0;
    unsigned backBufferColor_ = 0;
    unsigned backBufferDepthStencil_ = 0;
};

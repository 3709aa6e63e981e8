#pragma once

#include "render/device/moSwapChain.h"

#include <string>
#include <string_view>

struct SDL_Window;

struct moWindowSettings {
    const char* title = "";
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    bool headless = false; // no visible window: SDL's offscreen driver (EGL), no display needed
    bool glDebug = false;  // ask for a debug context
};

// The program's window with its OpenGL 4.5 core context, on SDL2.
class moWindow final : public moSwapChain {
public:
    struct Handler {
        // Windows virtual-key code, key down or up, Alt held.
        virtual void onKey(int virtualKey, bool down, bool alt) = 0;
        virtual void onCloseRequested() = 0;
        virtual ~Handler() = default;
    };

    moWindow() = default;
    ~moWindow();
    moWindow(const moWindow&) = delete;
    moWindow& operator=(const moWindow&) = delete;

    // Opens the window and makes its context current; on failure answers false
    // with a one-line reason.
    bool open(const moWindowSettings& settings, std::string& error);
    void close();

    // True when no visible window exists (headless, or no display was found).
    bool isOffscreen() const;
    void pollEvents(Handler& handler);
    void toggleFullscreen();
    void setTitle(const std::string& title);
    bool isFullscreen() const { return fullscreen_; }
    // A modal error box over the window; false when none could be shown.
    bool showMessageBox(std::string_view text, std::string_view caption);

    void getDrawableSize(int& width, int& height) override;
    void swapBuffers() override;

private:
    void applyCursorRules();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlInitialised_ = false;
    bool fullscreen_ = false;
};

/*
 * Opens an SDL window with an OpenGL 4.5 core context, on screen or offscreen, and passes its
 * close requests and keys to a handler. open starts the video system, then the window, then the
 * context; close undoes them in reverse, each step guarded by its own member, so an open that
 * failed halfway can be cleaned up. fullscreen_ holds the current mode, from which
 * applyCursorRules sets the cursor. Drawing calls such as swapBuffers need a successful open
 * first.
 */
#include "app/moWindow.h"

#include "app/moKeyMap.h"

#include <SDL.h>

#include <cstring>

moWindow::~moWindow() {
    close();
}

// On failure, what was already started stays in the members until close or the destructor releases
// it.
bool moWindow::open(const moWindowSettings& settings, std::string& error) {
    // Headless means offscreen, whatever SDL_VIDEODRIVER the environment
    // names (a plain hint would give way to it). A window whose video system
    // cannot start (no display for the driver asked for) goes offscreen too,
    // and the application says so.
    // The program handles SIGINT and SIGTERM itself (an interrupted capture
    // keeps what it has): SDL must not turn them into a plain quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The override priority beats the environment variable. The hint is reset once SDL has
    // started, so the override lasts no longer than this call.
    const auto startOffscreen = [] {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return started;
    };
    const int started =
        settings.headless ? startOffscreen() : SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The condition itself makes the second attempt: if the normal start failed, startOffscreen
    // runs here, and only its failure is an error. A headless start has already tried that and is
    // not repeated.
    if (started != 0 && (settings.headless || startOffscreen() != 0)) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    sdlInitialised_ = true;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, settings.glDebug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The device draws into its own back buffer; the window only receives copies.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // Headless wins when both are asked for.
    fullscreen_ = settings.fullscreen && !settings.headless;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (fullscreen_)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (settings.headless)
        flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(settings.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               settings.width, settings.height, flags);
    if (window_ == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        error = std::string("cannot create an OpenGL 4.5 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // On screen, a swap waits for the display's refresh; offscreen there is none to wait for, so
    // frames run as fast as they are made.
    SDL_GL_SetSwapInterval(isOffscreen() ? 0 : 1);
    applyCursorRules();
    return true;
}

// The context goes before its window, and SDL last, as both belong to it. Each step clears its
// member, so a second call, as from the destructor, does nothing.
void moWindow::close() {
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlInitialised_) {
        SDL_Quit();
        sdlInitialised_ = false;
    }
}

bool moWindow::isOffscreen() const {
    // Null means that no video driver is running, which counts as offscreen; "dummy" shows nothing
    // either.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

void moWindow::applyCursorRules() {
    // In full screen the cursor is hidden and kept inside the window.
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    SDL_SetWindowGrab(window_, fullscreen_ ? SDL_TRUE : SDL_FALSE);
}

void moWindow::toggleFullscreen() {
    if (window_ == nullptr || isOffscreen())
        return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN : 0);
    applyCursorRules();
}

void moWindow::pollEvents(Handler& handler) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            handler.onCloseRequested();
            break;
        case SDL_WINDOWEVENT:
            // When the last window is closed SDL sends SDL_QUIT as well, so one click may reach
            // the handler twice.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                handler.onCloseRequested();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int key = virtualKeyFromSdl(event.key.keysym.sym);
            // 0 stands for a key without a virtual-key code and is dropped. A held key repeats
            // SDL_KEYDOWN, and the repeats are passed on like first presses.
            if (key != 0)
                handler.onKey(key, event.type == SDL_KEYDOWN,
                              (event.key.keysym.mod & KMOD_ALT) != 0);
            break;
        }
        default:
            break;
        }
    }
}

void moWindow::getDrawableSize(int& width, int& height) {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void moWindow::swapBuffers() {
    SDL_GL_SwapWindow(window_);
}

bool moWindow::showMessageBox(std::string_view text, std::string_view caption) {
    // A string_view need not end in a null character, which SDL's C strings require, hence the
    // copies. Without a window the box simply has no parent.
    const std::string t(text), c(caption);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), window_) == 0;
}

void moWindow::setTitle(const std::string& title) {
    if (window_ != nullptr)
        SDL_SetWindowTitle(window_, title.c_str());
}

/*
 * Opens a headless window, puts made-up SDL events on SDL's own queue and checks what one poll
 * hands to a handler. The helper that pushes keys and the window's polling meet only through that
 * queue, so events are pushed after the window is open and read back in the same order. The
 * handler just records, and the checks run once polling has returned.
 */
#include "app/moWindow.h"
#include "render/device/moDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace {

struct RecordingHandler : moWindow::Handler {
    void onKey(int virtualKey, bool down, bool alt) override {
        keys.push_back({virtualKey, down, alt});
    }
    void onCloseRequested() override { ++closes; }
    struct Key {
        int code;
        bool down, alt;
    };
    std::vector<Key> keys;
    int closes = 0;
};

void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    // Keeps the state field in step with the event type, as in a real keyboard event.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace

TEST(Window, HeadlessWindowHasAnAcceptableContextAndDeliversInput) {
    moWindow window;
    moWindowSettings settings;
    settings.title = "test";
    settings.width = 64;
    settings.height = 32;
    settings.headless = true;
    std::string error;
    ASSERT_TRUE(window.open(settings, error)) << error;
    EXPECT_TRUE(window.isOffscreen());
    EXPECT_TRUE(moDevice::isContextAcceptable(error)) << error;

    pushKey(SDL_KEYDOWN, SDLK_SPACE);
    pushKey(SDL_KEYUP, SDLK_SPACE);
    pushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    pushKey(SDL_KEYDOWN, SDLK_UNKNOWN); // no virtual-key code: not passed on
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    RecordingHandler handler;
    window.pollEvents(handler);
    // Four key events went in; the one without a code is dropped, leaving three.
    ASSERT_EQ(handler.keys.size(), 3u);
    EXPECT_EQ(handler.keys[0].code, 0x20);
    EXPECT_TRUE(handler.keys[0].down);
    EXPECT_EQ(handler.keys[1].code, 0x20);
    EXPECT_FALSE(handler.keys[1].down);
    EXPECT_EQ(handler.keys[2].code, 0x0D);
    EXPECT_TRUE(handler.keys[2].alt);
    EXPECT_EQ(handler.closes, 1);
}

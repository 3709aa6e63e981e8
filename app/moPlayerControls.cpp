/*
 * Turns key presses into a pause flag that lasts and a jump request that waits until takeJump
 * fetches it.
 */
#include "app/moPlayerControls.h"

#include "audio/moMixer.h"
#include "core/moFrameTimer.h"

namespace {
constexpr int keyP = 0x50;
constexpr int keyLeft = 0x25;
constexpr int keyRight = 0x27;
} // namespace

bool moPlayerControls::onKey(int virtualKey) {
    switch (virtualKey) {
    case keyP:
        paused_ = !paused_;
        if (mixer_ != nullptr)
            mixer_->setMuted(paused_);
        if (!paused_)
            readFrameTimer(); // the next frame starts now: the pause is no frame time
        return true;
    case keyRight:
        // A second press before the fetch replaces the first: Right then Left gives -10, not 0.
        jump_ = jumpSeconds;
        return true;
    case keyLeft:
        jump_ = -jumpSeconds;
        return true;
    default:
        return false;
    }
}

float moPlayerControls::takeJump() {
    const float jump = jump_;
    // Cleared so that one press is handed out once.
    jump_ = 0.0f;
    return jump;
}

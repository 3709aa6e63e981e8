#pragma once

#include <cstdint>

// A game controller's state in the layout of the XInput state record: packet
// number, then the gamepad (buttons, triggers, four stick axes).
struct moControllerState {
    std::uint32_t packetNumber = 0;
    struct Gamepad {
        std::uint16_t buttons = 0;
        std::uint8_t leftTrigger = 0;
        std::uint8_t rightTrigger = 0;
        std::int16_t thumbLX = 0;
        std::int16_t thumbLY = 0;
        std::int16_t thumbRX = 0;
        std::int16_t thumbRY = 0;
    } gamepad;
};

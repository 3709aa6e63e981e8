/*
 * Turns one raw pad record into five process-wide floats, which keep their values until the next
 * update or reset overwrites them, so a reader needs no controller object.
 */
#include "input/moControllerInput.h"

#include "input/moControllerState.h"

float controllerRightTrigger = 0.0f;
float controllerLeftTrigger = 0.0f;
float controllerLeftStickX = 0.0f;
float controllerRightStickX = 0.0f;
float controllerRightStickY = 0.0f;

void moControllerInput::update(const moControllerState* state) {
    const auto& pad = state->gamepad;
    controllerRightTrigger = static_cast<float>(pad.rightTrigger) / 255.0f;
    controllerLeftTrigger = static_cast<float>(pad.leftTrigger) / 255.0f;
    // The divisor is 32768 because the int16 range reaches -32768, which becomes exactly -1; 16384
    // gives 0.5.
    controllerLeftStickX = static_cast<float>(pad.thumbLX) * (1.0f / 32768.0f);
    controllerRightStickX = static_cast<float>(pad.thumbRX) * (1.0f / 32768.0f);
    controllerRightStickY = static_cast<float>(pad.thumbRY) * (1.0f / 32768.0f);
}

void moControllerInput::reset() {
    controllerRightTrigger = 0.0f;
    controllerLeftTrigger = 0.0f;
    controllerLeftStickX = 0.0f;
    controllerRightStickX = 0.0f;
    controllerRightStickY = 0.0f;
}

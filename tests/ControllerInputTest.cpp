/*
 * Feeds raw gamepad states to the controller input and checks the five global values it publishes.
 * Those globals keep the last update, so the test ends with a reset and checks that they return to
 * zero.
 */
#include "input/moControllerInput.h"
#include "input/moControllerState.h"

#include <gtest/gtest.h>

TEST(ControllerInput, MapsTriggersAndSticksWithoutDeadZone) {
    struct Case {
        std::uint8_t right, left;
        std::int16_t lx, rx, ry;
        float expected[5];
    };
    // Triggers are divided by 255 and sticks by 32768, so 51 gives 0.2 and -32768 gives exactly
    // -1, while 32767 stays just below 1. A stick value of 1 still gives 1/32768, which a dead
    // zone would swallow.
    const Case cases[] = {
        {255, 0, -32768, 32767, 0, {1.0f, 0.0f, -1.0f, 32767.0f / 32768.0f, 0.0f}},
        {0, 255, 16384, -16384, 1, {0.0f, 1.0f, 0.5f, -0.5f, 1.0f / 32768.0f}},
        {51, 102, 0, 0, -1, {0.2f, 0.4f, 0.0f, 0.0f, -1.0f / 32768.0f}},
    };
    moControllerInput& controller = controllerInput;
    for (const Case& c : cases) {
        moControllerState state;
        state.gamepad.rightTrigger = c.right;
        state.gamepad.leftTrigger = c.left;
        state.gamepad.thumbLX = c.lx;
        state.gamepad.thumbRX = c.rx;
        state.gamepad.thumbRY = c.ry;
        state.gamepad.thumbLY = 12345; // not read
        state.gamepad.buttons = 0xffff;
        controller.update(&state);
        const float actual[5] = {controllerRightTrigger, controllerLeftTrigger,
                                 controllerLeftStickX, controllerRightStickX,
                                 controllerRightStickY};
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(actual[i], c.expected[i]) << "value " << i;
    }
    // Still holds the last row's 51, compared exactly this time.
    EXPECT_EQ(controllerRightTrigger, 0.2f);

    controller.reset();
    for (float value : {controllerRightTrigger, controllerLeftTrigger, controllerLeftStickX,
                        controllerRightStickX, controllerRightStickY})
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(controller.getType()->getName(), "moControllerInput");
    EXPECT_EQ(controller.getType()->getParent()->getName(), "moAX360Controller");
}

#pragma once

#include "input/moAX360Controller.h"

// The five normalised controller values, process-wide, 0 at start.
extern float controllerRightTrigger; // 0..1
extern float controllerLeftTrigger;  // 0..1
extern float controllerLeftStickX;   // -1..32767/32768
extern float controllerRightStickX;  // -1..32767/32768
extern float controllerRightStickY;  // -1..32767/32768

// Maps triggers (/255) and three stick axes (/32768) without a dead zone.
// Buttons, the left stick's y axis and the packet number are not read.
class moControllerInput : public moAX360Controller {
    MO_REGISTERED_CLASS(moControllerInput, moAX360Controller)

public:
    moControllerInput() = default;
    ~moControllerInput() override = default;

    void update(const moControllerState* state) override;
    void reset() override;
};

// The program's one instance (constructed during static initialisation).
extern moControllerInput controllerInput;

#pragma once

#include "core/moBase.h"

struct moControllerState;

// A game-controller mapping: turns a controller state into the values it offers.
class moAX360Controller : public moBase {
    MO_REGISTERED_CLASS(moAX360Controller, moBase)

public:
    moAX360Controller() = default;
    ~moAX360Controller() override = default;

    virtual void update(const moControllerState* state) = 0;
    virtual void reset() = 0;
};

#pragma once

#include "math/moVec3.h"
#include "scene/moATransformation.h"

// A view matrix looking from `eye` at `target` (up is +y). Whoever moves eye
// or target sets `changed`.
class moLookAtTransformation : public moATransformation {
    MO_REGISTERED_CLASS(moLookAtTransformation, moATransformation)

public:
    moLookAtTransformation() { inverted = true; }
    ~moLookAtTransformation() override = default;

    bool updateLocal() override;

    moVec3 eye{10.0f, 10.0f, -20.0f};
    moVec3 target{0.0f, 0.0f, 0.0f};
    bool changed = true;
};

#pragma once

#include "render/moASchema.h"

// A pass that draws every visible node with its own material.
class moStandardSchema : public moASchema {
    MO_REGISTERED_CLASS(moStandardSchema, moASchema)

public:
    moStandardSchema() = default;
    void execute() override;
};

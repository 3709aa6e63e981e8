#pragma once

#include "core/moACommand.h"

// Refreshes frameTime and currentDevice once per frame from the main queue and
// re-inserts itself for the next frame.
class moCmdUpdateToolkit : public moACommand {
public:
    void execute() override;
};

#pragma once

#include "core/moACommand.h"

class moATransformation;

// The three commands every transformation owns to schedule its own work.

// Runs the target's update.
class moCmdUpdateTransformation : public moACommand {
public:
    explicit moCmdUpdateTransformation(moATransformation* target) : target_(target) {}
    void execute() override;

private:
    moATransformation* target_;
};

// Clears the target's update-scheduled flag (end of frame).
class moCmdResetUpdateCmd : public moACommand {
public:
    explicit moCmdResetUpdateCmd(moATransformation* target) : target_(target) {}
    void execute() override;

private:
    moATransformation* target_;
};

// Copies the target's world matrix into its previous world matrix.
class moCmdUpdatePrevTransformation : public moACommand {
public:
    explicit moCmdUpdatePrevTransformation(moATransformation* target) : target_(target) {}
    void execute() override;

private:
    moATransformation* target_;
};

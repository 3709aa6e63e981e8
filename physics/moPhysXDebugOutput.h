#pragma once

#include "physics/moPhysicsTypes.h"

// Turns the rigid-body layer's reports into debug-log lines; a real error
// (code below 205) ends the program with exit code 1.
class moPhysXDebugOutput : public moPhysicsOutputStream {
public:
    void reportError(int code, const char* message, const char* file, int line) override;
    bool reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;
};

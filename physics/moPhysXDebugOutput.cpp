#include "physics/moPhysXDebugOutput.h"

#include "core/moDebugLog.h"

#include <cstdio>
#include <cstdlib>

void moPhysXDebugOutput::reportError(int code, const char* message, const char*, int) {
    if (code >= moPhysicsInfo)
        return; // information, warnings and prints
    char text[100];
    std::snprintf(text, sizeof text, "PhysX Error: %s", message);
    debugLog(text);
    debugLog("PhysX BAD ERROR!");
    // The user sees why the program ends, not only the exit code.
    std::fprintf(stderr, "morrowlight: physics error: %s\n", message);
    std::exit(1);
}

bool moPhysXDebugOutput::reportAssertViolation(const char*, const char*, int) {
    return true;
}

void moPhysXDebugOutput::print(const char* message) {
    char text[200];
    std::snprintf(text, sizeof text, "PhysX: %s", message);
    debugLog(text);
}

/*
 * Defines the shared frame state with its values before any update.
 */
#include "core/moGlobals.h"

float frameTime = 0.0f;
moDevice* currentDevice = nullptr;
std::int32_t screenWidth = 1024;
std::int32_t screenHeight = 768;
bool keyState[256] = {};

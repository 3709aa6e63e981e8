#pragma once

#include <cstdint>

class moDevice;

// Seconds since the previous frame, refreshed once per frame by moCmdUpdateToolkit.
extern float frameTime;
// The graphics device, refreshed once per frame by moCmdUpdateToolkit; null before.
extern moDevice* currentDevice;
// The configured back-buffer size (not necessarily the size a full-screen mode got).
extern std::int32_t screenWidth;
extern std::int32_t screenHeight;
// True while the key with this Windows virtual-key code is held (space = 0x20).
extern bool keyState[256];

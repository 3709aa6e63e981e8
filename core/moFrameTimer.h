#pragma once

// Seconds since the previous call; exactly 0 on the first call.
float readFrameTimer();

// Makes every later call of readFrameTimer answer `seconds` (0 turns it off);
// the first call still answers 0. Used for deterministic runs.
void setFixedFrameTime(float seconds);
float getFixedFrameTime();

// Starts the timer over as if it had never been read (tests).
void resetFrameTimer();

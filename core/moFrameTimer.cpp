/*
 * Turns readings of the replaceable counter into seconds between calls, keeping the last two
 * readings in file-level state.
 */
#include "core/moFrameTimer.h"

#include "core/moPerformanceCounter.h"

#include <cstdint>

namespace {
bool firstCall = true;
std::uint64_t counterFrequency = 0;
std::uint64_t previousReading = 0;
std::uint64_t currentReading = 0;
float fixedFrameTime = 0.0f;
} // namespace

float readFrameTimer() {
    const moPerformanceCounter counter = getPerformanceCounter();
    if (firstCall) {
        counterFrequency = counter.frequency();
        currentReading = counter.count();
        previousReading = currentReading;
        firstCall = false;
        return 0.0f;
    }
    // The readings advance in fixed mode too, so turning it off gives the time since the last
    // call, not the whole fixed stretch.
    previousReading = currentReading;
    currentReading = counter.count();
    if (fixedFrameTime > 0.0f)
        return fixedFrameTime;
    // With a frequency of 1000, readings 5000 and 5016 give 0.016.
    const auto elapsed = static_cast<std::int64_t>(currentReading - previousReading);
    return static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(counterFrequency));
}

void setFixedFrameTime(float seconds) {
    // Negative and NaN values also become 0, which means off.
    fixedFrameTime = seconds > 0.0f ? seconds : 0.0f;
}
float getFixedFrameTime() {
    return fixedFrameTime;
}

void resetFrameTimer() {
    firstCall = true;
    previousReading = currentReading = 0;
}

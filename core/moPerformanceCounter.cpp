#include "core/moPerformanceCounter.h"

#include <SDL_timer.h>

namespace {
std::uint64_t platformCount() {
    return SDL_GetPerformanceCounter();
}
std::uint64_t platformFrequency() {
    return SDL_GetPerformanceFrequency();
}

moPerformanceCounter active{platformCount, platformFrequency};
} // namespace

moPerformanceCounter getPerformanceCounter() {
    return active;
}

void setPerformanceCounter(moPerformanceCounter counter) {
    active.count = counter.count != nullptr ? counter.count : platformCount;
    active.frequency = counter.frequency != nullptr ? counter.frequency : platformFrequency;
}

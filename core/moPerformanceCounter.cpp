#include "core/moPerformanceCounter.h"

#include <chrono>

namespace {
// The standard library's monotonic clock (on Linux the same clock SDL's
// performance counter reads), in its own ticks.
std::uint64_t platformCount() {
    return static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
}
std::uint64_t platformFrequency() {
    using Period = std::chrono::steady_clock::period;
    return static_cast<std::uint64_t>(Period::den / Period::num);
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

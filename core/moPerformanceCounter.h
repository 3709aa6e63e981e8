#pragma once

#include <cstdint>

// The platform's high-resolution counter, and a way to replace it (tests).
struct moPerformanceCounter {
    std::uint64_t (*count)();
    std::uint64_t (*frequency)();
};

moPerformanceCounter getPerformanceCounter();
// Null members restore the platform counter.
void setPerformanceCounter(moPerformanceCounter counter);

/*
 * A linear congruential generator over one shared state, so every caller advances the same
 * sequence.
 */
#include "core/moRandom.h"

#include <ctime>
#include <optional>

namespace {
std::uint32_t state = 1;
std::optional<std::uint32_t> fixedSeed;
} // namespace

void moSeedRandom(std::uint32_t seed) {
    state = seed;
}

int moRandom() {
    // Unsigned overflow wraps modulo 2^32, as intended. From state 1 this gives 2745024, whose
    // upper bits answer 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

float moRandomUnit() {
    // Both 0 and 1 can occur.
    return static_cast<float>(moRandom()) / 32767.0f;
}

void moSeedRandomFromClock() {
    moSeedRandom(fixedSeed ? *fixedSeed : static_cast<std::uint32_t>(std::time(nullptr)));
}

void setFixedRandomSeed(std::uint32_t seed) {
    fixedSeed = seed;
}
void clearFixedRandomSeed() {
    fixedSeed.reset();
}

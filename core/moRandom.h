#pragma once

#include <cstdint>

// The program's one pseudo-random generator: integers 0 … 32767 from a seed,
// the same sequence as the C library generator the engine was written
// against (state × 214013 + 2531011, bits 16 … 30).
void moSeedRandom(std::uint32_t seed);
int moRandom();
// The next integer divided by 32767: 0 … 1.
float moRandomUnit();

// Seeds with the calendar time in seconds, or with the fixed seed when one
// is set (a run that must repeat itself, `--seed N`).
void moSeedRandomFromClock();
void setFixedRandomSeed(std::uint32_t seed);
void clearFixedRandomSeed();

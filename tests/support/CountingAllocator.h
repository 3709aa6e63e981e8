#pragma once

// Counting, malloc-backed replacements of the global allocation functions.
// They are definitions: include this header in exactly one source file of a
// program (a test or benchmark program of its own).
#include <atomic>
#include <cstdlib>
#include <new>

// Heap allocations through operator new since the program started.
inline std::atomic<long> allocationCount{0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

#pragma once

#include <cstdint>

// The work a stretch of drawing asked of the graphics device: the same on
// every machine for the same frames, so commits can be compared by it and a
// frame's cost judged for hardware we cannot time on. Counts the driver
// cannot give are marked missing (never read as 0).
struct moWorkCounts {
    std::uint64_t drawCalls = 0;
    std::uint64_t triangles = 0;
    // Fragment-shader invocations (pipeline-statistics query).
    std::uint64_t fragmentsShaded = 0;
    // Samples that passed the depth and stencil tests: pixels written.
    std::uint64_t samplesPassed = 0;
    // Pixels of colour targets and depth-stencil surfaces cleared.
    std::uint64_t pixelsCleared = 0;
    bool hasFragmentsShaded = false;
    bool hasSamplesPassed = false;

    moWorkCounts& operator+=(const moWorkCounts& o) {
        drawCalls += o.drawCalls;
        triangles += o.triangles;
        fragmentsShaded += o.fragmentsShaded;
        samplesPassed += o.samplesPassed;
        pixelsCleared += o.pixelsCleared;
        hasFragmentsShaded = hasFragmentsShaded || o.hasFragmentsShaded;
        hasSamplesPassed = hasSamplesPassed || o.hasSamplesPassed;
        return *this;
    }
    // What was counted between two readings of running totals.
    friend moWorkCounts operator-(const moWorkCounts& later, const moWorkCounts& earlier) {
        moWorkCounts d = later;
        d.drawCalls -= earlier.drawCalls;
        d.triangles -= earlier.triangles;
        d.fragmentsShaded -= earlier.fragmentsShaded;
        d.samplesPassed -= earlier.samplesPassed;
        d.pixelsCleared -= earlier.pixelsCleared;
        return d;
    }
};

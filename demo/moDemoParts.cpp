#include "demo/moDemoParts.h"

#include "demo/moDemoTimeline.h"

#include <array>
#include <cstdint>

namespace {

// Each part begins with the script's first entry of the event that switches
// to it, and lasts until the next part begins; the last one until the
// script's last entry closes the demo.
struct PartStart {
    const char* name;
    std::int32_t event;
};

constexpr PartStart starts[] = {
    {"floor, swarm and title", 10},  // the parallax scene shown
    {"sphere grid", 11},             // the parallax scene hidden
    {"volume head", 16},             // the volume scene shown
    {"octopi", 32},                  // "Kamera4"
    {"octopi released, tunnel", 20}, // the tunnel scene shown
    {"ink floor", 22},               // the flow scene shown
    {"cube shell", 24},              // the cube scene shown
    {"end stage, trails", 26},       // the end scene shown
    {"ink end screen", 64},          // the end effect started
};

std::array<moDemoPart, std::size(starts)> makeParts() {
    std::array<moDemoPart, std::size(starts)> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].name = starts[i].name;
        parts[i].start = moDemoTimeline::firstTimeOf(starts[i].event);
        parts[i].end = i + 1 < parts.size() ? moDemoTimeline::firstTimeOf(starts[i + 1].event)
                                            : moDemoTimeline::endTime();
    }
    return parts;
}

} // namespace

std::span<const moDemoPart> demoParts() {
    static const std::array<moDemoPart, std::size(starts)> parts = makeParts();
    return parts;
}

int demoPartAt(float demoTime) {
    const std::span<const moDemoPart> parts = demoParts();
    for (int i = 0; i < static_cast<int>(parts.size()); ++i)
        if (demoTime >= parts[static_cast<std::size_t>(i)].start &&
            demoTime < parts[static_cast<std::size_t>(i)].end)
            return i;
    return -1;
}

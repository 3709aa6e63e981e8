#include "demo/moDemoParts.h"

namespace {

constexpr moDemoPart parts[] = {
    {0.0f, 52.0f, "floor, swarm and title"},
    {52.0f, 89.7f, "sphere grid"},
    {89.7f, 112.0f, "volume head"},
    {112.0f, 139.52f, "octopi"},
    {139.52f, 163.0f, "octopi released, tunnel"},
    {163.0f, 183.0f, "ink floor"},
    {183.0f, 214.0f, "cube shell"},
    {214.0f, 239.0f, "end stage, trails"},
    {239.0f, 257.0f, "ink end screen"},
};

} // namespace

std::span<const moDemoPart> demoParts() {
    return parts;
}

int demoPartAt(float demoTime) {
    for (int i = 0; i < static_cast<int>(std::size(parts)); ++i)
        if (demoTime >= parts[i].start && demoTime < parts[i].end)
            return i;
    return -1;
}

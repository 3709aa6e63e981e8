/*
 * Keeps one signed counter per kind of GL object, raised by created() and lowered by deleted(),
 * and derives the total and a printable summary from them.
 */
#include "render/device/moGlObjects.h"

#include <array>

namespace moGlObjects {
namespace {

std::array<long long, kindCount> counts{};

// Indexed by Kind, so the order must follow the enum.
constexpr std::array<const char*, kindCount> names = {
    "textures", "buffers",   "framebuffers", "renderbuffers", "vertex arrays",
    "programs", "pipelines", "samplers",     "queries"};

} // namespace

void created(Kind kind) {
    ++counts[kind];
}
void deleted(Kind kind) {
    --counts[kind];
}
long long live(Kind kind) {
    return counts[kind];
}

long long liveTotal() {
    long long total = 0;
    for (long long c : counts)
        total += c;
    return total;
}

std::string summary() {
    std::string kinds;
    for (int k = 0; k < kindCount; ++k) {
        // Skips only zero: a negative count, from more deletions than creations, still shows.
        if (counts[k] == 0)
            continue;
        kinds +=
            (kinds.empty() ? "" : ", ") + std::string(names[k]) + " " + std::to_string(counts[k]);
    }
    return std::to_string(liveTotal()) + (kinds.empty() ? "" : " (" + kinds + ")");
}

} // namespace moGlObjects

/*
 * Counts bytes per kind in two plain arrays, one for what is live and one for the highest value
 * reached. Callers report sizes through add and remove, and table sets the sums against the
 * resident memory of the process.
 */
#include "core/moMemoryLedger.h"

#include "core/moPeakMemory.h"

#include <array>
#include <cstdio>
#include <numeric>

namespace moMemoryLedger {
namespace {

std::array<long long, kindCount> bytesLive{};
std::array<long long, kindCount> bytesPeak{};

// Indexed by Kind, so the order must follow the enum.
constexpr std::array<const char*, kindCount> names = {
    "images (with mipmaps)", "render targets", "cube maps",
    "volume textures",       "meshes",         "animation keys"};

double megabytes(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

void add(Kind kind, long long bytes) {
    bytesLive[kind] += bytes;
    // Peaks are taken per kind, at different moments perhaps, so their sum can exceed the highest
    // total.
    if (bytesLive[kind] > bytesPeak[kind])
        bytesPeak[kind] = bytesLive[kind];
}

// The amount must equal what was added, since nothing here remembers single objects. The peak
// stays.
void remove(Kind kind, long long bytes) {
    bytesLive[kind] -= bytes;
}

long long live(Kind kind) {
    return bytesLive[kind];
}

long long peak(Kind kind) {
    return bytesPeak[kind];
}

long long liveTotal() {
    return std::accumulate(bytesLive.begin(), bytesLive.end(), 0ll);
}

std::string table(const std::string& when) {
    // Kilobytes become bytes to match the ledger: 2048 kB is 2097152 bytes, printed as 2.0 MB.
    const long long resident = moResidentMemoryKb() * 1024;
    char line[160];
    std::snprintf(line, sizeof line, "Memory %s: resident %.1f MB, peak %.1f MB", when.c_str(),
                  megabytes(resident), megabytes(moPeakMemoryKb() * 1024));
    std::string text = line;
    for (int k = 0; k < kindCount; ++k) {
        std::snprintf(line, sizeof line, "\n  %-22s %7.1f MB (highest %.1f MB)", names[k],
                      megabytes(bytesLive[k]), megabytes(bytesPeak[k]));
        text += line;
    }
    // Negative when the kinds add up to more than the resident figure, for instance when that is
    // 0.
    std::snprintf(line, sizeof line,
                  "\n  %-22s %7.1f MB (driver, code, shaders, physics, sound, heap)", "the rest",
                  megabytes(resident - liveTotal()));
    return text + line;
}

} // namespace moMemoryLedger

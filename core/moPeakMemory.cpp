/*
 * Looks up one field of the kernel's process status, reading the file afresh at every call.
 */
#include "core/moPeakMemory.h"

#include <fstream>
#include <string>

namespace {

long long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long value = 0;
    while (status >> key) {
        // The colon belongs to the word read, so callers pass it too.
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

} // namespace

long long moPeakMemoryKb() {
    return statusKb("VmHWM:");
}

long long moResidentMemoryKb() {
    return statusKb("VmRSS:");
}

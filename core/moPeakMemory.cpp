#include "core/moPeakMemory.h"

#include <fstream>
#include <string>

long long moPeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

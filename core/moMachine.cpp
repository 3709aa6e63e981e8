/*
 * Collects the processor name, core count and build type into a record and formats it as one line.
 * The caller fills in the GL strings between here() and describe(), otherwise they print as empty
 * text.
 */
#include "core/moMachine.h"

#include <fstream>
#include <thread>

#ifndef MORROWLIGHT_BUILD_TYPE
#define MORROWLIGHT_BUILD_TYPE "unknown"
#endif

namespace {

// The first "model name" of /proc/cpuinfo (x86), else its "Hardware" or
// "cpu model" line (other architectures), else "unknown".
std::string cpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    std::string fallback;
    while (std::getline(info, line)) {
        // The first colon splits the line, so a value may hold colons itself. The padding before
        // it is trimmed from the key, as in "model name\t: X", or the comparisons below would
        // fail.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first);
        if (value.empty())
            continue;
        if (key == "model name")
            return value;
        // The first match is kept while the search goes on, since a later "model name" still wins.
        if (fallback.empty() && (key == "Hardware" || key == "cpu model"))
            fallback = value;
    }
    return fallback.empty() ? "unknown" : fallback;
}

} // namespace

moMachine moMachine::here() {
    moMachine machine;
    machine.cpu = cpuModel();
    // The standard library answers 0 when it cannot tell the number.
    machine.cores = std::thread::hardware_concurrency();
    machine.build = MORROWLIGHT_BUILD_TYPE;
    return machine;
}

std::string moMachine::describe() const {
    return renderer + " (" + vendor + ", OpenGL " + glVersion + "); " + cpu + ", " +
           std::to_string(cores) + (cores == 1 ? " core; " : " cores; ") + build + " build";
}

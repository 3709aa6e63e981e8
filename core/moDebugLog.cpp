#include "core/moDebugLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
moDebugLogSink currentSink = nullptr;
void* currentContext = nullptr;

// Every line of a message gets the prefix, so that the log can be told
// from the program's own messages line by line.
void stderrSink(std::string_view text, void*) {
    do {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::fprintf(stderr, "[log] %.*s\n", static_cast<int>(end), text.data());
        text.remove_prefix(std::min(end + 1, text.size()));
    } while (!text.empty());
}
} // namespace

void debugLog(std::string_view text) {
    if (currentSink != nullptr)
        currentSink(text, currentContext);
}

void setDebugLogSink(moDebugLogSink sink, void* context) {
    currentSink = sink;
    currentContext = context;
}

void enableDebugLogToStderr() {
    setDebugLogSink(stderrSink);
}

bool debugLogRequestedByEnvironment() {
    const char* value = std::getenv("MORROWLIGHT_LOG");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

#include "core/moDebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
moDebugLogSink currentSink = nullptr;
void* currentContext = nullptr;

void stderrSink(std::string_view text, void*) {
    std::fprintf(stderr, "[log] %.*s\n", static_cast<int>(text.size()), text.data());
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

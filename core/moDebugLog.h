#pragma once

#include <string_view>

// The engine's single diagnostic sink. Every diagnostic message of the engine is
// passed here. By default the text is discarded; a developer opts in to see it
// (`--log` on the command line, or the environment variable MORROWLIGHT_LOG).
void debugLog(std::string_view text);

// Receives every message while installed; null discards (the default).
using moDebugLogSink = void (*)(std::string_view text, void* context);
void setDebugLogSink(moDebugLogSink sink, void* context = nullptr);

// Convenience sink: one line per message on stderr.
void enableDebugLogToStderr();

// True when MORROWLIGHT_LOG is set to anything but "" or "0".
bool debugLogRequestedByEnvironment();

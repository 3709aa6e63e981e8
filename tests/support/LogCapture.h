/*
 * Routes log text into a vector that tests can search, passing the object itself as the sink's
 * context pointer, which is why copying is disabled.
 */
#pragma once

#include "core/moDebugLog.h"

#include <algorithm>
#include <string>
#include <vector>

// Collects every debugLog message while it lives.
class LogCapture {
public:
    LogCapture() {
        setDebugLogSink(
            [](std::string_view text, void* self) {
                static_cast<LogCapture*>(self)->lines.emplace_back(text);
            },
            this);
    }
    ~LogCapture() { setDebugLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    long count(const std::string& text) const {
        // Counts whole messages equal to text, not substrings.
        return std::count(lines.begin(), lines.end(), text);
    }

    std::vector<std::string> lines;
};

/*
 * Keeps one unowned pointer to the hosting frame and routes message boxes and device lookups
 * through it, with fallbacks while it is null.
 */
#include "core/moFramework.h"

#include "core/moGlobals.h"

#include <cstdio>
#include <string>

namespace {
moFramework* hostingFramework = nullptr;
}

moFramework* getFramework() {
    return hostingFramework;
}
void setFramework(moFramework* framework) {
    hostingFramework = framework;
}

void moMessageBox(std::string_view text, std::string_view caption) {
    if (hostingFramework != nullptr) {
        hostingFramework->showMessageBox(text, caption);
        return;
    }
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "morrowlight: %.*s%s%.*s\n", static_cast<int>(caption.size()),
                 caption.data(), caption.empty() ? "" : ": ", static_cast<int>(text.size()),
                 text.data());
}

moDevice* moActiveDevice() {
    if (currentDevice != nullptr)
        return currentDevice;
    return hostingFramework != nullptr ? hostingFramework->getDevice() : nullptr;
}

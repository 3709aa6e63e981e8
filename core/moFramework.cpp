#include "core/moFramework.h"

namespace {
moFramework* hostingFramework = nullptr;
}

moFramework* getFramework() {
    return hostingFramework;
}
void setFramework(moFramework* framework) {
    hostingFramework = framework;
}

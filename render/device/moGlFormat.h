#pragma once

#include "render/device/moDeviceTypes.h"

// How a device format is stored and uploaded in GL (internal to the device layer).
struct moGlFormat {
    unsigned internalFormat; // 0: unsupported
    unsigned uploadFormat;
    unsigned uploadType;
    bool depth;
    bool stencil;
};

moGlFormat moGlFormatOf(D3DFORMAT format);

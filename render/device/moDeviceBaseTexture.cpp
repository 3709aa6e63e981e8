#include "render/device/moDeviceBaseTexture.h"

#include "render/device/moGlObjects.h"

#include <epoxy/gl.h>

#include <algorithm>

int moFullMipCount(int width, int height, int depth) {
    int largest = std::max({width, height, depth, 1});
    int levels = 1;
    while (largest > 1) {
        largest /= 2;
        ++levels;
    }
    return levels;
}

moDeviceBaseTexture::moDeviceBaseTexture(moDevice* device, unsigned glTarget, D3DFORMAT format,
                                         int levels, std::uint32_t usage)
    : moDeviceResource(device), glTarget_(glTarget), format_(format), levels_(levels),
      usage_(usage) {
    glCreateTextures(glTarget, 1, &glName_);
    moGlObjects::created(moGlObjects::texture);
}

moDeviceBaseTexture::~moDeviceBaseTexture() {
    {
        glDeleteTextures(1, &glName_);
        moGlObjects::deleted(moGlObjects::texture);
    }
}

void moDeviceBaseTexture::refreshMipmaps() {
    if (!mipsStale_)
        return;
    glGenerateTextureMipmap(glName_);
    mipsStale_ = false;
}

/*
 * Creates and deletes the GL texture behind a texture object, counts its bytes in the memory
 * ledger and rebuilds stale mipmaps. The base constructor makes only the GL name; a derived
 * constructor allocates the storage and then calls recordStorage, whose total the destructor takes
 * out again. markRenderedInto sets the flag that refreshMipmaps clears.
 */
#include "render/device/moDeviceBaseTexture.h"

#include "core/moMemoryLedger.h"
#include "render/device/moGlFormat.h"
#include "render/device/moGlObjects.h"

#include <epoxy/gl.h>

#include <algorithm>

// Halves the largest side, rounding down, until it reaches 1: 256x64 gives 9 levels, 5x3 gives 3
// (5, 2, 1). The 1 in the list makes a zero size give one level.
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

namespace {

moMemoryLedger::Kind ledgerKind(unsigned glTarget, std::uint32_t usage) {
    if (glTarget == GL_TEXTURE_CUBE_MAP)
        return moMemoryLedger::cubeMaps;
    if (glTarget == GL_TEXTURE_3D)
        return moMemoryLedger::volumes;
    return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0
               ? moMemoryLedger::renderTargets
               : moMemoryLedger::images;
}

} // namespace

long long moStorageBytes(D3DFORMAT format, int width, int height, int depth, int levels) {
    const long long texel = moGlFormatOf(format).depth ? 4 : moFormatBytes(format);
    long long bytes = 0;
    // Sides stop shrinking at 1, so 4x2 with 3 levels and 4-byte texels takes 32 + 8 + 4 = 44
    // bytes.
    for (int level = 0; level < levels; ++level)
        bytes += static_cast<long long>(std::max(1, width >> level)) *
                 std::max(1, height >> level) * std::max(1, depth >> level) * texel;
    return bytes;
}

void moDeviceBaseTexture::recordStorage(int width, int height, int depth, int layers) {
    // Layers multiply the total because depth would halve per level, while a cube has six faces at
    // each.
    storageBytes_ = moStorageBytes(format_, width, height, depth, levels_) * layers;
    moMemoryLedger::add(ledgerKind(glTarget_, usage_), storageBytes_);
}

moDeviceBaseTexture::~moDeviceBaseTexture() {
    moMemoryLedger::remove(ledgerKind(glTarget_, usage_), storageBytes_);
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

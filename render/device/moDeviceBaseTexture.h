#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moDeviceTypes.h"

#include <cstdint>
#include <vector>

// What every texture kind shares: the GL texture, its format, levels and usage.
class moDeviceBaseTexture : public moDeviceResource {
public:
    unsigned getGlName() const { return glName_; }
    unsigned getGlTarget() const { return glTarget_; }
    D3DFORMAT getFormat() const { return format_; }
    std::uint32_t getUsage() const { return usage_; }
    int GetLevelCount() const { return levels_; }

    // Render targets with D3DUSAGE_AUTOGENMIPMAP rebuild their mipmaps before
    // they are next sampled.
    void markRenderedInto() { mipsStale_ = autoMips(); }
    void refreshMipmaps();

protected:
    moDeviceBaseTexture(moDevice* device, unsigned glTarget, D3DFORMAT format, int levels,
                        std::uint32_t usage);
    ~moDeviceBaseTexture() override;
    bool autoMips() const { return (usage_ & D3DUSAGE_AUTOGENMIPMAP) != 0 && levels_ > 1; }
    // Enters the storage of every level and layer in the memory ledger under
    // the texture's kind (once, from the constructor that made it).
    void recordStorage(int width, int height, int depth, int layers);

    unsigned glName_ = 0;
    unsigned glTarget_;
    D3DFORMAT format_;
    int levels_;
    std::uint32_t usage_;
    bool mipsStale_ = false;

private:
    long long storageBytes_ = 0;
};

// Bytes a texture of this format and size stores over `levels` levels.
long long moStorageBytes(D3DFORMAT format, int width, int height, int depth, int levels);

// Number of levels in a full mipmap chain for this size.
int moFullMipCount(int width, int height, int depth = 1);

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

    unsigned glName_ = 0;
    unsigned glTarget_;
    D3DFORMAT format_;
    int levels_;
    std::uint32_t usage_;
    bool mipsStale_ = false;
};

// Number of levels in a full mipmap chain for this size.
int moFullMipCount(int width, int height, int depth = 1);

/*
 * Declares a 3D texture and the level object through which one of its mip levels can be locked.
 * The texture owns the level objects and the single staging copy; a level object has just a
 * pointer back and its number.
 */
#pragma once

#include "render/device/moDeviceBaseTexture.h"

#include <vector>

class moDeviceVolumeTexture;

// One level of a volume texture (IDirect3DVolume9); shares its container's
// reference count.
class moDeviceVolume final : public moDeviceResource {
public:
    unsigned long AddRef() override;
    unsigned long Release() override;
    moResult LockBox(D3DLOCKED_BOX* locked, std::uint32_t flags);
    moResult UnlockBox();

private:
    friend class moDeviceVolumeTexture;
    moDeviceVolume(moDeviceVolumeTexture* container, int level);
    moDeviceVolumeTexture* container_;
    int level_;
};

// A 3D texture (IDirect3DVolumeTexture9).
class moDeviceVolumeTexture final : public moDeviceBaseTexture {
public:
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getDepth() const { return depth_; }

    // Gives the caller one reference, to be released through the level or the texture.
    moResult GetVolumeLevel(int level, moDeviceVolume** volume);
    // The memory handed out is valid until the level is unlocked.
    moResult LockBox(int level, D3DLOCKED_BOX* locked, std::uint32_t flags);
    moResult UnlockBox(int level);

private:
    friend class moDevice;
    moDeviceVolumeTexture(moDevice* device, int width, int height, int depth, int levels,
                          std::uint32_t usage, D3DFORMAT format);
    ~moDeviceVolumeTexture() override;

    int width_;
    int height_;
    int depth_;
    // Indexed by level; null until GetVolumeLevel first asks for that level.
    std::vector<moDeviceVolume*> volumes_;
    // The texels of the locked level, tightly packed; empty while nothing is locked.
    std::vector<std::uint8_t> staging_;
    // -1 while no level is locked.
    int lockedLevel_ = -1;
    bool readOnlyLock_ = false;
};

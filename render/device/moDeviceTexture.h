#pragma once

#include "render/device/moDeviceBaseTexture.h"

#include <memory>
#include <vector>

class moDeviceSurface;

// A 2D texture (IDirect3DTexture9). Locked data lives in CPU memory and is
// uploaded on unlock; A8R8G8B8 data is in B, G, R, A byte order.
class moDeviceTexture final : public moDeviceBaseTexture {
public:
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // The surface of a level; the caller owns one reference.
    moResult GetSurfaceLevel(int level, moDeviceSurface** surface);
    moResult LockRect(int level, D3DLOCKED_RECT* locked, std::uint32_t flags);
    moResult UnlockRect(int level);

private:
    friend class moDevice;
    moDeviceTexture(moDevice* device, int width, int height, int levels, std::uint32_t usage,
                    D3DFORMAT format);
    ~moDeviceTexture() override;

    int width_;
    int height_;
    std::vector<moDeviceSurface*> surfaces_; // per level, made on first request
    std::vector<std::uint8_t> staging_;
    int lockedLevel_ = -1;
    bool readOnlyLock_ = false;
};

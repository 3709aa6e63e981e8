#pragma once

#include "render/device/moDeviceBaseTexture.h"

#include <vector>

class moDeviceSurface;

// A cube texture (IDirect3DCubeTexture9) of six square faces.
class moDeviceCubeTexture final : public moDeviceBaseTexture {
public:
    int getEdgeLength() const { return edge_; }

    // The surface of a face's level; the caller owns one reference.
    moResult GetCubeMapSurface(D3DCUBEMAP_FACES face, int level, moDeviceSurface** surface);
    moResult LockRect(D3DCUBEMAP_FACES face, int level, D3DLOCKED_RECT* locked,
                      std::uint32_t flags);
    moResult UnlockRect(D3DCUBEMAP_FACES face, int level);

private:
    friend class moDevice;
    moDeviceCubeTexture(moDevice* device, int edge, int levels, std::uint32_t usage,
                        D3DFORMAT format);
    ~moDeviceCubeTexture() override;

    int edge_;
    std::vector<moDeviceSurface*> surfaces_; // face * levels + level
    std::vector<std::uint8_t> staging_;
    int lockedFace_ = -1;
    int lockedLevel_ = -1;
};

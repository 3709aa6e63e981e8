#pragma once

#include "core/moBase.h"
#include "render/device/moDeviceTypes.h"

#include <initializer_list>
#include <string>

class moDeviceTexture;
class moDeviceSurface;

// Owner of a 2D device texture and its level-0 surface: loaded from an image
// file, created empty, or adopted. Failures are reported (log and message
// box) and leave the object empty; callers go on with a null texture.
class moTexture : public moBase {
    MO_REGISTERED_CLASS(moTexture, moBase)

public:
    moTexture() = default;
    ~moTexture() override;
    moTexture(const moTexture&) = delete;
    moTexture& operator=(const moTexture&) = delete;

    void loadFromFile(const std::string& path);
    void create(int width, int height, int levels, std::uint32_t usage, D3DFORMAT format,
                D3DPOOL pool);
    // Takes over the caller's reference and fetches the level-0 surface.
    void setTexture(moDeviceTexture* texture);
    // The level-0 texels and the bytes per row; null when there is no texture.
    void* lock(int* pitch);
    void unlock();

    moDeviceTexture* getTexture() const { return texture_; }
    moDeviceSurface* getSurface() const { return surface_; }

private:
    void release();

    moDeviceTexture* texture_ = nullptr;
    moDeviceSurface* surface_ = nullptr;
};

// A new texture of the configured screen size (screenWidth x screenHeight),
// handed to textureManager; empty when the creation fails. `levels` 0 is a
// full mip chain.
moTexture* createScreenTexture(D3DFORMAT format, std::uint32_t usage, D3DPOOL pool, int levels = 0);
// A screen-sized render target (D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT) of one
// level: passes draw into level 0 only and nothing builds its mipmaps, so
// further levels would be memory that no sampler ever reads well.
moTexture* createRenderTarget(D3DFORMAT format);
// Clears each render target's colour to 0 (null or empty ones are skipped)
// and binds back whatever render target 0 was before; also in frames run
// without being shown, since such a clear resets what later frames read.
void clearRenderTargets(std::initializer_list<moTexture*> targets);

/*
 * Manages a device texture together with its level-0 surface, and offers helpers for screen-sized
 * textures and for clearing render targets. Loading, creating and adopting all end in
 * setTexture(), which releases the old pair before it takes the new one. Texels are reached
 * between lock() and unlock().
 */
#include "render/moTexture.h"

#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moImageFile.h"
#include "render/moKeepDrawing.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace {
// The message box of a failed load or creation: the result's name, and what
// went wrong where that is known.
void reportFailure(moResult result, const std::string& path, const std::string& reason) {
    // Empty parts are left out together with their colon, so a failed create() gives the result's
    // name, then for example "640x480 texture, format 21".
    std::string text = moResultName(result);
    if (!path.empty())
        text += ": " + path;
    if (!reason.empty())
        text += ": " + reason;
    moMessageBox(text, "");
}
} // namespace

moTexture::~moTexture() {
    release();
}

void moTexture::release() {
    moSafeRelease(surface_);
    moSafeRelease(texture_);
}

void moTexture::loadFromFile(const std::string& path) {
    moDeviceTexture* texture = nullptr;
    std::string reason;
    const moResult result = moCreateTextureFromFile(moActiveDevice(), path, &texture, &reason);
    if (FAILED(result)) {
        char text[512];
        std::snprintf(text, sizeof text, "File: %s not found!", path.c_str());
        debugLog(text);
        // Once per file: every material that asks for it again learns
        // nothing new.
        static std::set<std::string> reported;
        // The path is normalised first, so "a/./b.png" and "a/c/../b.png" both count as "a/b.png"
        // and open one message box between them.
        if (reported.insert(std::filesystem::path(path).lexically_normal().string()).second)
            reportFailure(result, path, reason);
        return;
    }
    setTexture(texture);
    debugLog("texture passt");
}

void moTexture::create(int width, int height, int levels, std::uint32_t usage, D3DFORMAT format,
                       D3DPOOL pool) {
    moDevice* device = moActiveDevice();
    moDeviceTexture* texture = nullptr;
    // Without a device the result is set to an error, so both cases take the same failure path.
    const moResult result = device != nullptr ? device->CreateTexture(width, height, levels, usage,
                                                                      format, pool, &texture)
                                              : D3DERR_INVALIDCALL;
    if (FAILED(result)) {
        reportFailure(result, "",
                      std::to_string(width) + "x" + std::to_string(height) + " texture, format " +
                          std::to_string(format));
        debugLog("****************konnte Texture nicht erstellen");
        return;
    }
    setTexture(texture);
    debugLog("texture passt");
}

void moTexture::setTexture(moDeviceTexture* texture) {
    // Null is allowed and just empties the object. The surface fetched below carries its own
    // reference, which is why release() gives up both.
    release();
    texture_ = texture;
    if (texture_ != nullptr)
        texture_->GetSurfaceLevel(0, &surface_);
}

void* moTexture::lock(int* pitch) {
    if (texture_ == nullptr)
        return nullptr;
    // Locks the whole of level 0; a successful lock needs a matching unlock(). Callers should step
    // from row to row by the pitch, as a row can take more bytes than its texels.
    D3DLOCKED_RECT locked{};
    if (FAILED(texture_->LockRect(0, &locked, 0)))
        return nullptr;
    if (pitch != nullptr)
        *pitch = locked.Pitch;
    return locked.pBits;
}

void moTexture::unlock() {
    if (texture_ != nullptr)
        texture_->UnlockRect(0);
}

moTexture* createScreenTexture(D3DFORMAT format, std::uint32_t usage, D3DPOOL pool, int levels) {
    // The empty object goes to textureManager before the device texture is made, so without a
    // device the caller still gets an object, only with no texture in it.
    moTexture* texture = textureManager.manageObject(new moTexture());
    moDevice* device = moActiveDevice();
    moDeviceTexture* created = nullptr;
    if (device != nullptr && SUCCEEDED(device->CreateTexture(screenWidth, screenHeight, levels,
                                                             usage, format, pool, &created)))
        texture->setTexture(created);
    return texture;
}

moTexture* createRenderTarget(D3DFORMAT format) {
    return createScreenTexture(format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 1);
}

void clearRenderTargets(std::initializer_list<moTexture*> targets) {
    moDevice* device = moActiveDevice();
    if (device == nullptr)
        return;
    // Images are cleared here to reset what later frames read from them.
    const moKeepDrawing keep;
    moDeviceSurface* kept = nullptr;
    // GetRenderTarget() adds a reference to the surface it returns, hence the Release() after it
    // is bound again.
    device->GetRenderTarget(0, &kept);
    for (moTexture* target : targets) {
        if (target == nullptr || target->getSurface() == nullptr)
            continue;
        device->SetRenderTarget(0, target->getSurface());
        // Only the colour is cleared; with D3DCLEAR_TARGET alone the depth and stencil values are
        // ignored.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    if (kept != nullptr) {
        device->SetRenderTarget(0, kept);
        kept->Release();
    }
}

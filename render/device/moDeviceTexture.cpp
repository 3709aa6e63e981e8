/*
 * Holds a 2D texture and gives access to its levels as surfaces or as lockable memory.
 * GetSurfaceLevel makes a level's surface once and reuses it. LockRect fills a staging copy and
 * records the level and whether the lock is read-only; UnlockRect uploads the copy if needed and
 * then frees it, so one level can be locked at a time.
 */
#include "render/device/moDeviceTexture.h"

#include "render/device/moDeviceSurface.h"
#include "render/device/moGlFormat.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {
// A side of 5 is 2 at level 1, and at level 3 the shift gives 0, which is raised to 1.
int levelSize(int size, int level) {
    return std::max(1, size >> level);
}
} // namespace

moDeviceTexture::moDeviceTexture(moDevice* device, int width, int height, int levels,
                                 std::uint32_t usage, D3DFORMAT format)
    : moDeviceBaseTexture(device, GL_TEXTURE_2D, format, levels, usage), width_(width),
      height_(height) {
    const moGlFormat gl = moGlFormatOf(format);
    glTextureStorage2D(glName_, levels_, gl.internalFormat, width, height);
    glTextureParameteri(glName_, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    surfaces_.assign(static_cast<std::size_t>(levels_), nullptr);
    recordStorage(width, height, 1, 1);
}

moDeviceTexture::~moDeviceTexture() {
    // Release would forward to this texture, so the surfaces are deleted directly. This runs
    // before the base destructor deletes the GL texture they name.
    for (moDeviceSurface* surface : surfaces_)
        delete surface;
}

moResult moDeviceTexture::GetSurfaceLevel(int level, moDeviceSurface** surface) {
    if (surface == nullptr || level < 0 || level >= levels_)
        return D3DERR_INVALIDCALL;
    moDeviceSurface*& slot = surfaces_[static_cast<std::size_t>(level)];
    if (slot == nullptr)
        slot = new moDeviceSurface(getDevice(), this, glName_, false, level, -1,
                                   levelSize(width_, level), levelSize(height_, level), format_);
    // Counted on the texture, which therefore outlives the surface pointer the caller holds.
    AddRef();
    *surface = slot;
    return D3D_OK;
}

moResult moDeviceTexture::LockRect(int level, D3DLOCKED_RECT* locked, std::uint32_t flags) {
    const std::uint32_t texel = moFormatBytes(format_);
    // Formats for which moFormatBytes gives 0 can't be locked, as the pitch and staging size
    // depend on it.
    if (locked == nullptr || level < 0 || level >= levels_ || lockedLevel_ >= 0 || texel == 0)
        return D3DERR_INVALIDCALL;
    const int w = levelSize(width_, level), h = levelSize(height_, level);
    // The staging copy is empty between locks, so after a discard the caller starts from zeros.
    staging_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * texel);
    // Keep what the texture holds unless the caller throws it away anyway.
    if ((flags & D3DLOCK_DISCARD) == 0) {
        const moGlFormat gl = moGlFormatOf(format_);
        // Rows are packed without padding to match the pitch given to the caller, width times
        // texel size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(glName_, level, gl.uploadFormat, gl.uploadType,
                          static_cast<GLsizei>(staging_.size()), staging_.data());
    }
    lockedLevel_ = level;
    readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<int>(static_cast<std::uint32_t>(w) * texel);
    locked->pBits = staging_.data();
    return D3D_OK;
}

moResult moDeviceTexture::UnlockRect(int level) {
    if (level != lockedLevel_)
        return D3DERR_INVALIDCALL;
    // A read-only lock uploads nothing and leaves the mipmaps as they are.
    if (!readOnlyLock_) {
        const moGlFormat gl = moGlFormatOf(format_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTextureSubImage2D(glName_, level, 0, 0, levelSize(width_, level),
                            levelSize(height_, level), gl.uploadFormat, gl.uploadType,
                            staging_.data());
        // Level 0 is what the smaller levels are generated from, so only a write there makes them
        // stale.
        if (level == 0)
            markRenderedInto();
    }
    lockedLevel_ = -1;
    // Textures are filled once as they load: the copy is given back.
    std::vector<std::uint8_t>().swap(staging_);
    return D3D_OK;
}

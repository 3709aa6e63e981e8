/*
 * Implements 3D textures whose levels are read and written through a copy in CPU memory. LockBox
 * fills staging_ and hands out its address, and UnlockBox uploads it and frees it. There is one
 * copy and one lock for the whole texture, tracked by lockedLevel_. The level objects hold no
 * texels and pass their calls on to the texture.
 */
#include "render/device/moDeviceVolumeTexture.h"

#include "render/device/moGlFormat.h"

#include <epoxy/gl.h>

#include <algorithm>

moDeviceVolume::moDeviceVolume(moDeviceVolumeTexture* container, int level)
    : moDeviceResource(container->getDevice()), container_(container), level_(level) {}

// Counting on the container means that holding a level keeps the whole texture alive; the level
// object itself is deleted by the texture's destructor.
unsigned long moDeviceVolume::AddRef() {
    return container_->AddRef();
}
unsigned long moDeviceVolume::Release() {
    return container_->Release();
}
moResult moDeviceVolume::LockBox(D3DLOCKED_BOX* locked, std::uint32_t flags) {
    return container_->LockBox(level_, locked, flags);
}
moResult moDeviceVolume::UnlockBox() {
    return container_->UnlockBox(level_);
}

moDeviceVolumeTexture::moDeviceVolumeTexture(moDevice* device, int width, int height, int depth,
                                             int levels, std::uint32_t usage, D3DFORMAT format)
    : moDeviceBaseTexture(device, GL_TEXTURE_3D, format, levels, usage), width_(width),
      height_(height), depth_(depth) {
    glTextureStorage3D(glName_, levels_, moGlFormatOf(format).internalFormat, width, height, depth);
    // Levels count from 0, so a texture of four levels ends at 3.
    glTextureParameteri(glName_, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    volumes_.assign(static_cast<std::size_t>(levels_), nullptr);
    recordStorage(width, height, depth, 1);
}

moDeviceVolumeTexture::~moDeviceVolumeTexture() {
    for (moDeviceVolume* volume : volumes_)
        delete volume;
}

moResult moDeviceVolumeTexture::GetVolumeLevel(int level, moDeviceVolume** volume) {
    if (volume == nullptr || level < 0 || level >= levels_)
        return D3DERR_INVALIDCALL;
    // A reference to the slot, so that a level made here is stored and later requests get the same
    // object.
    moDeviceVolume*& slot = volumes_[static_cast<std::size_t>(level)];
    if (slot == nullptr)
        slot = new moDeviceVolume(this, level);
    // Taken on the texture, because the Release of the level gives it back there.
    AddRef();
    *volume = slot;
    return D3D_OK;
}

moResult moDeviceVolumeTexture::LockBox(int level, D3DLOCKED_BOX* locked, std::uint32_t flags) {
    const std::uint32_t texel = moFormatBytes(format_);
    // An open lock on one level also blocks the others, since they would overwrite the shared
    // staging copy.
    if (locked == nullptr || level < 0 || level >= levels_ || lockedLevel_ >= 0 || texel == 0)
        return D3DERR_INVALIDCALL;
    // Each level halves the size but keeps at least one texel: a width of 20 is 2 at level 3 and 1
    // at level 5.
    const auto w = static_cast<std::size_t>(std::max(1, width_ >> level));
    const auto h = static_cast<std::size_t>(std::max(1, height_ >> level));
    const auto d = static_cast<std::size_t>(std::max(1, depth_ >> level));
    // Zeroed, so a discarding lock shows zeros rather than old texels.
    staging_.assign(w * h * d * texel, 0);
    // Keep what the texture holds unless the caller throws it away anyway.
    if ((flags & D3DLOCK_DISCARD) == 0) {
        const moGlFormat gl = moGlFormatOf(format_);
        // Tightly packed rows, to match the pitches handed out below. The setting belongs to the
        // GL context and stays after the call.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(glName_, level, gl.uploadFormat, gl.uploadType,
                          static_cast<GLsizei>(staging_.size()), staging_.data());
    }
    lockedLevel_ = level;
    readOnlyLock_ = (flags & D3DLOCK_READONLY) != 0;
    // A level of 16 by 8 texels at 4 bytes each has a row pitch of 64 and a slice pitch of 512.
    locked->RowPitch = static_cast<int>(w * texel);
    locked->SlicePitch = static_cast<int>(w * h * texel);
    locked->pBits = staging_.data();
    return D3D_OK;
}

moResult moDeviceVolumeTexture::UnlockBox(int level) {
    if (level != lockedLevel_)
        return D3DERR_INVALIDCALL;
    // After a read-only lock, whatever the caller wrote into the copy is dropped here.
    if (!readOnlyLock_) {
        const moGlFormat gl = moGlFormatOf(format_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTextureSubImage3D(glName_, level, 0, 0, 0, std::max(1, width_ >> level),
                            std::max(1, height_ >> level), std::max(1, depth_ >> level),
                            gl.uploadFormat, gl.uploadType, staging_.data());
    }
    lockedLevel_ = -1;
    // Volumes are large and locked rarely: give the copy back.
    std::vector<std::uint8_t>().swap(staging_);
    return D3D_OK;
}

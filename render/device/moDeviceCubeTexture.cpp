/*
 * Keeps six square faces and their levels in one GL cube map and hands them out as surfaces or as
 * lockable memory. Surfaces are made on first request and then reused. LockRect points the caller
 * at a staging copy, and UnlockRect uploads it to the same face and level and frees it.
 */
#include "render/device/moDeviceCubeTexture.h"

#include "render/device/moDeviceSurface.h"
#include "render/device/moGlFormat.h"

#include <epoxy/gl.h>

#include <algorithm>

moDeviceCubeTexture::moDeviceCubeTexture(moDevice* device, int edge, int levels,
                                         std::uint32_t usage, D3DFORMAT format)
    : moDeviceBaseTexture(device, GL_TEXTURE_CUBE_MAP, format, levels, usage), edge_(edge) {
    glTextureStorage2D(glName_, levels_, moGlFormatOf(format).internalFormat, edge, edge);
    glTextureParameteri(glName_, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    surfaces_.assign(static_cast<std::size_t>(6 * levels_), nullptr);
    recordStorage(edge, edge, 1, 6);
}

moDeviceCubeTexture::~moDeviceCubeTexture() {
    // Deleted directly, because Release on these surfaces would forward to this texture, which is
    // already being destroyed. Slots never asked for are null.
    for (moDeviceSurface* surface : surfaces_)
        delete surface;
}

moResult moDeviceCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, int level,
                                                moDeviceSurface** surface) {
    if (surface == nullptr || face > 5 || level < 0 || level >= levels_)
        return D3DERR_INVALIDCALL;
    // Levels of one face lie next to each other: with 4 levels, face 2 level 1 is slot 2 * 4 + 1 =
    // 9.
    moDeviceSurface*& slot =
        surfaces_[static_cast<std::size_t>(face) * static_cast<std::size_t>(levels_) +
                  static_cast<std::size_t>(level)];
    const int size = std::max(1, edge_ >> level);
    if (slot == nullptr)
        slot = new moDeviceSurface(getDevice(), this, glName_, false, level, static_cast<int>(face),
                                   size, size, format_);
    // The caller's reference is counted on the texture, so holding a surface keeps the texture
    // alive.
    AddRef();
    *surface = slot;
    return D3D_OK;
}

moResult moDeviceCubeTexture::LockRect(D3DCUBEMAP_FACES face, int level, D3DLOCKED_RECT* locked,
                                       std::uint32_t) {
    const std::uint32_t texel = moFormatBytes(format_);
    // There is one staging copy, so a lock on one face blocks locks on the others until
    // UnlockRect.
    if (locked == nullptr || face > 5 || level < 0 || level >= levels_ || lockedFace_ >= 0 ||
        texel == 0)
        return D3DERR_INVALIDCALL;
    const int size = std::max(1, edge_ >> level);
    staging_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * texel, 0);
    lockedFace_ = static_cast<int>(face);
    lockedLevel_ = level;
    locked->Pitch = static_cast<int>(static_cast<std::uint32_t>(size) * texel);
    locked->pBits = staging_.data();
    return D3D_OK;
}

moResult moDeviceCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, int level) {
    if (static_cast<int>(face) != lockedFace_ || level != lockedLevel_)
        return D3DERR_INVALIDCALL;
    const moGlFormat gl = moGlFormatOf(format_);
    const int size = std::max(1, edge_ >> level);
    // Staging rows have no padding. With GL's default alignment of 4, a row of 3 two-byte texels
    // would be read as 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cube faces are addressed as layers here: the z offset is the face and the depth is 1.
    glTextureSubImage3D(glName_, level, 0, 0, lockedFace_, size, size, 1, gl.uploadFormat,
                        gl.uploadType, staging_.data());
    if (level == 0)
        markRenderedInto();
    lockedFace_ = lockedLevel_ = -1;
    std::vector<std::uint8_t>().swap(staging_);
    return D3D_OK;
}

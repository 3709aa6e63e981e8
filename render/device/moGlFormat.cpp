/*
 * Translates a Direct3D format into the sized GL storage format, the format and type for uploads,
 * and depth and stencil flags. A format without a case gives internalFormat 0, so test that before
 * using the rest.
 */
#include "render/device/moGlFormat.h"

#include <epoxy/gl.h>

moGlFormat moGlFormatOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // GL_BGRA matches A8R8G8B8 as it lies in little-endian memory: B, G, R, A.
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false};
    case D3DFMT_R32F:
        return {GL_R32F, GL_RED, GL_FLOAT, false, false};
    case D3DFMT_G32R32F:
        return {GL_RG32F, GL_RG, GL_FLOAT, false, false};
    case D3DFMT_A32B32G32R32F:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false};
    case D3DFMT_A16B16G16R16F:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false};
    case D3DFMT_D24S8:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, true};
    case D3DFMT_D24X8:
        return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, false};
    default:
        return {0, 0, 0, false, false};
    }
}

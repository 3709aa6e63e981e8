/*
 * Answers three questions about device constants: the printable name of a result, the bytes of one
 * vertex and the bytes of one texel. Each is a lookup without state, and a value outside the
 * listed cases gives "unknown error" or 0 instead of failing.
 */
#include "render/device/moDeviceTypes.h"

const char* moResultName(moResult result) {
    switch (result) {
    case D3D_OK:
        return "D3D_OK";
    case E_FAIL:
        return "E_FAIL";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case D3DERR_INVALIDCALL:
        return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE:
        return "D3DERR_NOTAVAILABLE";
    case D3DERR_NOTFOUND:
        return "D3DERR_NOTFOUND";
    case D3DXERR_INVALIDDATA:
        return "D3DXERR_INVALIDDATA";
    default:
        return "unknown error";
    }
}

// The position is a code under a mask, the other parts are flags that add up. XYZ with a normal
// and one two-float texture set (0x112) gives 12 + 12 + 8 = 32.
std::uint32_t moFvfStride(std::uint32_t fvf) {
    std::uint32_t bytes = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        bytes += 12;
        break;
    case D3DFVF_XYZW:
    case D3DFVF_XYZRHW:
        bytes += 16;
        break;
    case 0:
        break;
    default:
        return 0; // blend weights are not supported
    }
    if ((fvf & D3DFVF_NORMAL) != 0)
        bytes += 12;
    if ((fvf & D3DFVF_PSIZE) != 0)
        bytes += 4;
    if ((fvf & D3DFVF_DIFFUSE) != 0)
        bytes += 4;
    if ((fvf & D3DFVF_SPECULAR) != 0)
        bytes += 4;
    const std::uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (std::uint32_t i = 0; i < sets; ++i) {
        // Indexed by the two size bits of the set, so a format that leaves them 0 gets two floats.
        static constexpr std::uint32_t floats[4] = {2, 3, 4, 1};
        bytes += 4 * floats[(fvf >> (16 + 2 * i)) & 3u];
    }
    return bytes;
}

std::uint32_t moFormatBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_R32F:
        return 4;
    case D3DFMT_G32R32F:
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

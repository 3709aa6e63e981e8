/*
 * Defines the result codes, enumerations and plain structs passed between the device classes and
 * their callers. Results are signed, and the sign alone tells failure from success. A vertex
 * format packs a position code, flags for further parts, a count of texture sets and, from bit 16
 * on, two size bits per set; the D3DFVF_TEXCOORDSIZE helpers write those bits and moFvfStride
 * reads them back.
 */
#pragma once

#include <cstdint>

// Names and values of the device interface. They follow Direct3D 9, so that
// engine code written against that interface reads unchanged.

using moResult = std::int32_t;
constexpr moResult D3D_OK = 0;
// The cast makes a code with its top bit set negative: 0x80004005 becomes -2147467259, which is
// what FAILED looks for.
constexpr moResult E_FAIL = static_cast<moResult>(0x80004005u);
constexpr moResult E_OUTOFMEMORY = static_cast<moResult>(0x8007000Eu);
constexpr moResult D3DERR_INVALIDCALL = static_cast<moResult>(0x8876086Cu);
constexpr moResult D3DERR_NOTAVAILABLE = static_cast<moResult>(0x8876086Au);
constexpr moResult D3DERR_NOTFOUND = static_cast<moResult>(0x88760866u);
constexpr moResult D3DXERR_INVALIDDATA = static_cast<moResult>(0x88760B59u);
// Tests the sign, not equality with D3D_OK, so a positive result would count as success.
inline bool FAILED(moResult r) {
    return r < 0;
}
inline bool SUCCEEDED(moResult r) {
    return r >= 0;
}
// The symbolic name of a result ("D3DERR_INVALIDCALL" …), for messages.
const char* moResultName(moResult result);

// moFormatBytes knows the colour formats here; the two depth formats and D3DFMT_UNKNOWN give 0
// there, which makes a volume lock refuse them.
enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
};

// Single bits, to be combined with | in one usage value.
enum : std::uint32_t {
    D3DUSAGE_RENDERTARGET = 0x1,
    D3DUSAGE_DEPTHSTENCIL = 0x2,
    D3DUSAGE_WRITEONLY = 0x8,
    D3DUSAGE_DYNAMIC = 0x200,
    D3DUSAGE_AUTOGENMIPMAP = 0x400,
};

enum D3DPOOL : std::uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

// In a volume lock, DISCARD skips reading the old texels back and READONLY skips the upload on
// unlock.
enum : std::uint32_t { D3DLOCK_DISCARD = 0x2000, D3DLOCK_READONLY = 0x10 };

enum : std::uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

// Even values are the positive faces and odd ones the negative, with value / 2 giving the axis.
// OpenGL orders its cube map face targets the same way.
enum D3DCUBEMAP_FACES : std::uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

enum D3DRENDERSTATETYPE : std::uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
};

enum : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DFILLMODE : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
// The value names the winding that is thrown away, not the one that is drawn.
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : std::uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
// INCRSAT and DECRSAT stop at the ends of the stencil range, while INCR and DECR wrap around.
enum D3DSTENCILOP : std::uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DBLEND : std::uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};
enum D3DBLENDOP : std::uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

enum D3DSAMPLERSTATETYPE : std::uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};
enum D3DTEXTUREFILTERTYPE : std::uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum D3DTEXTUREADDRESS : std::uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

// Sampler stages: 0..15 for pixel shaders; vertex shaders read the four
// stages from D3DVERTEXTEXTURESAMPLER0 on.
constexpr std::uint32_t moPixelSamplerCount = 16;
// Sits between the pixel stages and the vertex stages, so stage numbers have gaps: vertex stages
// run from 257 to 260, and a table of them needs 257 subtracted first.
constexpr std::uint32_t D3DDMAPSAMPLER = 256;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
constexpr std::uint32_t moVertexSamplerCount = 4;

enum D3DPRIMITIVETYPE : std::uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The values are sparse: a table indexed directly by them would need 257 entries to reach
// D3DTS_WORLD.
enum D3DTRANSFORMSTATETYPE : std::uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_WORLD = 256,
};

// Flexible vertex format bits.
enum : std::uint32_t {
    // The position values are codes, not independent flags: XYZB1 (0x006) contains the bits of
    // both XYZ and XYZRHW. Mask with D3DFVF_POSITION_MASK and compare the whole result, as
    // moFvfStride does.
    D3DFVF_XYZ = 0x002,
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_XYZB1 = 0x006,
    D3DFVF_XYZB2 = 0x008,
    D3DFVF_XYZB3 = 0x00A,
    D3DFVF_XYZB4 = 0x00C,
    D3DFVF_XYZB5 = 0x00E,
    // Shares bit 0x002 with XYZ and differs by bit 0x4000, which is why the position mask has to
    // include that high bit.
    D3DFVF_XYZW = 0x4002,
    D3DFVF_POSITION_MASK = 0x400E,
    D3DFVF_NORMAL = 0x010,
    D3DFVF_PSIZE = 0x020,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    // A number in bits 8 to 11, not flags: 0x300 >> 8 means three sets.
    D3DFVF_TEXCOUNT_MASK = 0xF00,
    D3DFVF_TEXCOUNT_SHIFT = 8,
    D3DFVF_TEX0 = 0x000,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
    D3DFVF_TEX3 = 0x300,
    D3DFVF_TEX4 = 0x400,
    D3DFVF_TEX5 = 0x500,
    D3DFVF_TEX6 = 0x600,
    D3DFVF_TEX7 = 0x700,
    D3DFVF_TEX8 = 0x800,
};
// Size bits of texture set i: 2 floats (0), 3 (1), 4 (2) or 1 (3).
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE1(int i) {
    // Code 3 stands for one float, not three. For set 1 the result is 3 << 18, or 0xC0000.
    return 3u << (i * 2 + 16);
}
// Two floats is code 0, so the set number makes no difference and OR-ing the result in changes
// nothing.
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE2(int) {
    return 0u;
}
// Code 1 stands for three floats; for set 0 this is 0x10000.
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE3(int i) {
    return 1u << (i * 2 + 16);
}
// Code 2 stands for four floats; for set 2 this is 2 << 20, or 0x200000.
constexpr std::uint32_t D3DFVF_TEXCOORDSIZE4(int i) {
    return 2u << (i * 2 + 16);
}

// MANAGED is two bits, 0x200 and 0x020, so test for it by comparing the masked value with the
// whole constant; a nonzero result may mean just one of them.
enum : std::uint32_t { D3DXMESH_32BIT = 0x001, D3DXMESH_MANAGED = 0x220 };

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// The fixed-function material (only the parts the stand-in pipeline reads).
struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// A rectangle of pixels: left and top inside, right and bottom just past it.
struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Pitch is the distance in bytes between the starts of two rows; step by it rather than by the
// width.
struct D3DLOCKED_RECT {
    int Pitch;
    void* pBits;
};

// Filled in by LockBox. The texel at x, y, z starts at pBits + z * SlicePitch + y * RowPitch + x *
// texel size, all in bytes.
struct D3DLOCKED_BOX {
    int RowPitch;
    int SlicePitch;
    void* pBits;
};

// Bytes per vertex of a flexible vertex format (position, normal, diffuse,
// specular, texture sets); 0 for formats the device does not draw.
std::uint32_t moFvfStride(std::uint32_t fvf);
// Bytes per texel of a colour format; 0 for depth formats.
std::uint32_t moFormatBytes(D3DFORMAT format);

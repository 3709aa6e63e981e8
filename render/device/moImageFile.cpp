/*
 * Loads image files into textures and cube textures and writes pictures as PNG. A plain image goes
 * through readImage, which limits the file and its claimed size before decoding to RGBA; the bytes
 * are then reordered to B, G, R, A in the locked level 0, and GL generates the smaller levels. A
 * DDS cube map instead goes to loadDdsCube, which copies the levels stored in the file. The
 * loaders answer a moResult, and set the caller's texture pointer only on success.
 */
#include "render/device/moImageFile.h"

#include "core/moFileRead.h"
#include "core/moOutputFile.h"

#include "render/device/moDevice.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moDeviceTexture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <epoxy/gl.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Owns the buffer stb_image allocates, so that each return path frees it; stbi_image_free accepts
// null, which covers a failed load. Pass it by reference, since a copy would free the same buffer
// twice.
struct StbImage {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ~StbImage() { stbi_image_free(pixels); }
};

// The largest image read: a side of OpenGL's usual texture limit, and at
// most 256 MB of pixels.
constexpr int maxImageSide = 16384;
// This binds separately from the side limit: 16384 x 4096 is exactly 64 M pixels and passes, while
// 16384 x 16384 is refused although each side is allowed.
constexpr std::uint64_t maxImagePixels = 64ull << 20;

// The largest image file read: far above any texture the demo has.
constexpr std::uint64_t maxImageFileBytes = 256ull << 20;

// Reads an image as RGBA8; on failure answers the result and a reason.
moResult readImage(const std::string& path, StbImage& image, std::string* reason) {
    // The same checks as every other file the program reads: a folder or a
    // pipe in the image's place is refused, not waited on.
    std::vector<unsigned char> file;
    std::string why;
    if (!moReadWholeFile(path, maxImageFileBytes, file, why)) {
        if (reason != nullptr)
            *reason = why;
        return D3DERR_NOTFOUND;
    }
    // stb_image takes the length as an int, so the cast below depends on this bound, whatever
    // maxImageFileBytes is set to.
    if (file.size() > static_cast<std::size_t>(INT_MAX)) {
        if (reason != nullptr)
            *reason = "too large";
        return D3DXERR_INVALIDDATA;
    }
    const auto* bytes = file.data();
    const int length = static_cast<int>(file.size());
    int channels = 0;
    // What the header claims is checked before anything is decoded: the
    // decoder would take the memory first and find the data missing later.
    int claimedWidth = 0, claimedHeight = 0;
    // The product is taken in 64 bits so that two large claimed sides cannot wrap around and pass.
    // A header stb_image cannot parse is not refused here; the decoder below judges it and
    // supplies the reason.
    if (stbi_info_from_memory(bytes, length, &claimedWidth, &claimedHeight, &channels) != 0 &&
        (claimedWidth > maxImageSide || claimedHeight > maxImageSide ||
         static_cast<std::uint64_t>(claimedWidth) * static_cast<std::uint64_t>(claimedHeight) >
             maxImagePixels)) {
        if (reason != nullptr)
            *reason = "its header claims " + std::to_string(claimedWidth) + " x " +
                      std::to_string(claimedHeight) + " pixels, more than an image may have (" +
                      std::to_string(maxImageSide) + " a side, " +
                      std::to_string(maxImagePixels >> 20) + " M in all)";
        return D3DXERR_INVALIDDATA;
    }
    // The final 4 forces four bytes per pixel whatever the file holds; `channels` only receives
    // the file's own count and says nothing about the buffer's layout.
    image.pixels = stbi_load_from_memory(bytes, length, &image.width, &image.height, &channels, 4);
    if (image.pixels == nullptr) {
        if (reason != nullptr)
            *reason = std::string("not a readable image (") + stbi_failure_reason() + ")";
        return D3DXERR_INVALIDDATA;
    }
    return D3D_OK;
}

// RGBA bytes into the B, G, R, A order of A8R8G8B8 data.
void toBgra(const unsigned char* rgba, std::uint8_t* bgra, std::size_t texels) {
    // Swaps the first and third byte of each texel: 10 20 30 40 becomes 30 20 10 40. The two
    // buffers must not overlap, because an in-place run would overwrite red before it is read.
    for (std::size_t i = 0; i < texels; ++i) {
        bgra[4 * i + 0] = rgba[4 * i + 2];
        bgra[4 * i + 1] = rgba[4 * i + 1];
        bgra[4 * i + 2] = rgba[4 * i + 0];
        bgra[4 * i + 3] = rgba[4 * i + 3];
    }
}

// Locks one level of one face and has texelAt(x, y, out) write the 4 bytes of each texel. Rows are
// stepped by the Pitch the lock answers, so a row may be longer than 4 * edge bytes.
moResult fillCube(moDeviceCubeTexture* cube, int face, int level, int edge, const auto& texelAt) {
    D3DLOCKED_RECT locked;
    const moResult r = cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, 0);
    if (FAILED(r))
        return r;
    auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
    for (int y = 0; y < edge; ++y) {
        for (int x = 0; x < edge; ++x)
            texelAt(x, y, bytes + y * locked.Pitch + 4 * x);
    }
    return cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
}

// Checks the header, then the file's length against all faces and levels, and only then creates
// the cube. The copy loops therefore need no bounds checks, and a refused file leaves no texture
// behind.
moResult loadDdsCube(moDevice* device, const std::vector<std::uint8_t>& file,
                     moDeviceCubeTexture** texture, std::string* reason) {
    auto fail = [reason](const char* why) {
        if (reason != nullptr)
            *reason = why;
        return D3DXERR_INVALIDDATA;
    };
    // Reads a header field through memcpy, which has no alignment demands. It does not check the
    // offset, so the length test has to come before the first call.
    auto u32 = [&file](std::size_t offset) {
        std::uint32_t v = 0;
        std::memcpy(&v, file.data() + offset, 4);
        return v;
    };
    // The length test stands first because || stops there for a short file. The 128 bytes are the
    // 4-byte magic plus the 124-byte header, and pixel data starts right after them.
    if (file.size() < 128 || u32(0) != 0x20534444u || u32(4) != 124)
        return fail("not a DDS file");
    const std::uint32_t height = u32(12), width = u32(16), mips = u32(28);
    const std::uint32_t pixelFlags = u32(80), bits = u32(88);
    const std::uint32_t rMask = u32(92), gMask = u32(96), bMask = u32(100), aMask = u32(104);
    const std::uint32_t caps2 = u32(112);
    // The mask covers the cube-map flag and the six face flags; all seven must be set, because the
    // copy below assumes six faces in the file.
    if ((caps2 & 0xFE00u) != 0xFE00u)
        return fail("the DDS file is not a cube map with all six faces");
    if ((pixelFlags & 0x40u) == 0 || bits != 32 || width != height || width == 0 || width > 16384)
        return fail("only 32-bit uncompressed square DDS cube maps are supported");
    // Masks apply to a little-endian 32-bit texel, so a red mask of 0x000000ff means red is the
    // first byte and red and blue must be swapped. With red at 0x00ff0000 the bytes already are in
    // B, G, R, A order.
    const bool rgbaOrder = rMask == 0x000000ffu && bMask == 0x00ff0000u;
    if (!(rgbaOrder || (rMask == 0x00ff0000u && bMask == 0x000000ffu)) || gMask != 0x0000ff00u)
        return fail("unsupported DDS channel layout");
    // Without a declared alpha channel the fourth byte has no meaning, so the copy writes 255
    // (opaque) in its place.
    const bool hasAlpha = (pixelFlags & 0x1u) != 0 && aMask == 0xff000000u;
    const int edge = static_cast<int>(width);
    int fullChain = 1;
    // Counts the halvings down to 1: for an edge of 256, 256 >> 8 is 1 and 256 >> 9 is 0, which
    // gives 9 levels.
    while ((edge >> fullChain) > 0)
        ++fullChain;
    if (mips > static_cast<std::uint32_t>(fullChain))
        return fail("the DDS file claims more mipmap levels than its size has");
    // A header with a count of 0 still has its base level. The check above keeps the cast in
    // range.
    const int levels = std::max(1, static_cast<int>(mips));
    std::size_t needed = 0;
    // Adds up the bytes of one face. An edge of 4 with 3 levels needs 64 + 16 + 4 = 84, so the
    // file must have at least 128 + 6 * 84 = 632 bytes.
    for (int l = 0; l < levels; ++l) {
        const auto e = static_cast<std::size_t>(std::max(1, edge >> l));
        needed += e * e * 4;
    }
    if (file.size() < 128 + 6 * needed)
        return fail("the DDS file is shorter than its faces");
    moDeviceCubeTexture* cube = nullptr;
    const moResult created =
        device->CreateCubeTexture(edge, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube);
    if (FAILED(created))
        return created;
    std::size_t offset = 128;
    // The file stores a face with all its levels, largest first, before the next face, so the
    // loops must nest this way for `offset` to stay right.
    for (int face = 0; face < 6; ++face) {
        for (int level = 0; level < levels; ++level) {
            const int e = std::max(1, edge >> level);
            const std::uint8_t* source = file.data() + offset;
            fillCube(cube, face, level, e, [&](int x, int y, std::uint8_t* out) {
                const std::uint8_t* in =
                    source + (static_cast<std::size_t>(y) * static_cast<std::size_t>(e) +
                              static_cast<std::size_t>(x)) *
                                 4;
                out[0] = rgbaOrder ? in[2] : in[0];
                out[1] = in[1];
                out[2] = rgbaOrder ? in[0] : in[2];
                out[3] = hasAlpha ? in[3] : 255;
            });
            // Levels are tightly packed in the file, so the step is the texel count times 4,
            // independent of the locked Pitch.
            offset += static_cast<std::size_t>(e) * static_cast<std::size_t>(e) * 4;
        }
    }
    *texture = cube;
    return D3D_OK;
}

} // namespace

moResult moCreateTextureFromFile(moDevice* device, const std::string& path,
                                 moDeviceTexture** texture, std::string* reason) {
    if (device == nullptr || texture == nullptr) {
        if (reason != nullptr)
            *reason = "no graphics device";
        return D3DERR_INVALIDCALL;
    }
    StbImage image;
    const moResult read = readImage(path, image, reason);
    if (FAILED(read))
        return read;
    moDeviceTexture* created = nullptr;
    // The first 0 is the level count and asks for the full mipmap chain, which is filled after
    // level 0 has been copied.
    const moResult r = device->CreateTexture(image.width, image.height, 0, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, &created);
    if (FAILED(r)) {
        if (reason != nullptr)
            *reason = "the image is too large for a texture";
        return r;
    }
    D3DLOCKED_RECT locked;
    created->LockRect(0, &locked, D3DLOCK_DISCARD);
    // Writes the picture as one run of texels, which relies on locked rows being width * 4 bytes
    // apart.
    toBgra(image.pixels, static_cast<std::uint8_t*>(locked.pBits),
           static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    created->UnlockRect(0);
    // The smaller levels are computed from level 0, so this has to follow the copy and the unlock.
    glGenerateTextureMipmap(created->getGlName());
    *texture = created;
    return D3D_OK;
}

moResult moCreateCubeTextureFromFile(moDevice* device, const std::string& path,
                                     moDeviceCubeTexture** texture, std::string* reason) {
    if (device == nullptr || texture == nullptr) {
        if (reason != nullptr)
            *reason = "no graphics device";
        return D3DERR_INVALIDCALL;
    }
    // A cube map of six 2048 x 2048 faces with mipmaps is about 130 MB.
    constexpr std::uint64_t maxCubeBytes = 256ull << 20;
    std::vector<std::uint8_t> file;
    std::string why;
    if (!moReadWholeFile(path, maxCubeBytes, file, why)) {
        if (reason != nullptr)
            *reason = why;
        return D3DERR_NOTFOUND;
    }
    // The first four bytes decide, not the file's extension. Other images are read again from
    // `path` by readImage, with its own limits.
    if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0)
        return loadDdsCube(device, file, texture, reason);

    StbImage image;
    const moResult read = readImage(path, image, reason);
    if (FAILED(read))
        return read;
    // A 1536 x 256 strip passes and gives faces with an edge of 256. As readImage allows 16384 a
    // side, the largest edge from a strip is 2730.
    if (image.width != 6 * image.height) {
        if (reason != nullptr)
            *reason = "a cube-map image needs its six faces in one row (width = 6 x height)";
        return D3DXERR_INVALIDDATA;
    }
    const int edge = image.height;
    moDeviceCubeTexture* cube = nullptr;
    const moResult r =
        device->CreateCubeTexture(edge, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube);
    if (FAILED(r))
        return r;
    for (int face = 0; face < 6; ++face) {
        fillCube(cube, face, 0, edge, [&](int x, int y, std::uint8_t* out) {
            // Rows run across all six faces, so the stride is the whole image's width and the face
            // only shifts the column: face 2, edge 256, x = 5 reads column 517.
            const unsigned char* p = image.pixels + (static_cast<std::size_t>(y) *
                                                         static_cast<std::size_t>(image.width) +
                                                     static_cast<std::size_t>(face * edge + x)) *
                                                        4;
            toBgra(p, out, 1);
        });
    }
    glGenerateTextureMipmap(cube->getGlName());
    *texture = cube;
    return D3D_OK;
}

bool moWritePng(const std::string& path, int width, int height,
                const std::vector<std::uint8_t>& rgba, std::string* reason) {
    // Written beside the target and put in place only when every byte got
    // there: a full disk leaves the old picture, not a cut-off one.
    moOutputFile file;
    std::string error;
    if (!file.open(path, error)) {
        if (reason != nullptr)
            *reason = error;
        return false;
    }
    // stb_image_write hands over the encoded bytes through this callback, with the open FILE as
    // its context.
    const auto write = [](void* context, void* data, int size) {
        std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(context));
    };
    // The last argument is the row stride, so `rgba` must hold width * height * 4 bytes without
    // padding between rows.
    if (stbi_write_png_to_func(write, file.file(), width, height, 4, rgba.data(), width * 4) == 0) {
        if (reason != nullptr)
            *reason = "cannot encode the picture";
        return false;
    }
    if (!file.commit(error)) {
        if (reason != nullptr)
            *reason = error;
        return false;
    }
    return true;
}

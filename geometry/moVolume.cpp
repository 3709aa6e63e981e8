#include "geometry/moVolume.h"

#include "core/moDebugLog.h"
#include "core/moFileRead.h"
#include "core/moFramework.h"
#include "core/moReadAhead.h"
#include "core/moResourceManagers.h"
#include "core/moUserMessage.h"
#include "geometry/moVertex.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"

#include <algorithm>
#include <cstring>
#include <optional>

std::vector<moMaterialVolume*> volumeMaterials;

namespace {

// A file holding fewer than this share of the samples its header claims is
// taken as broken rather than short, so a hostile header never makes us
// allocate for samples that are not there.
constexpr std::uint64_t shortFileDivisor = 2;
// A 512^3 data set is 256 MiB.
constexpr std::uint64_t maxFileBytes = 1ull << 30;

moReadAhead<moVolume::Packed>& readAheads() {
    static moReadAhead<moVolume::Packed> reads;
    return reads;
}

// Reads the samples into `samples` and the sizes into `packed`; false (and
// the reason) when the file cannot give them.
bool readSamples(const std::string& fileName, std::vector<std::uint16_t>& samples,
                 moVolume::Packed& packed) {
    std::vector<unsigned char> bytes;
    if (!moReadWholeFile(fileName, maxFileBytes, bytes, packed.reason)) {
        packed.unreadable = true;
        return false;
    }
    if (bytes.size() < 6) {
        packed.reason = "shorter than its 6-byte header";
        return false;
    }
    const int sizes[3] = {bytes[0] | bytes[1] << 8, bytes[2] | bytes[3] << 8,
                          bytes[4] | bytes[5] << 8};
    const std::uint64_t count = static_cast<std::uint64_t>(sizes[0]) * sizes[1] * sizes[2];
    const std::uint64_t held = (bytes.size() - 6) / 2;
    const std::string claimed = std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) +
                                " x " + std::to_string(sizes[2]);
    if (count == 0) {
        packed.reason = "its header gives a zero size (" + claimed + ")";
        return false;
    }
    if (held < count / shortFileDivisor) {
        packed.reason =
            "its header claims " + claimed + " samples but it holds only " + std::to_string(held);
        return false;
    }
    packed.width = sizes[0];
    packed.height = sizes[1];
    packed.depth = sizes[2];
    // A short file leaves the missing samples 0.
    samples.assign(static_cast<std::size_t>(count), 0);
    const std::size_t present = static_cast<std::size_t>(std::min(count, held));
    for (std::size_t i = 0; i < present; ++i)
        samples[i] = static_cast<std::uint16_t>(bytes[6 + 2 * i] | bytes[7 + 2 * i] << 8);
    return true;
}

} // namespace

moVolume::moVolume(const std::string& fileName) {
    loadVolume(fileName);
    setSize(moVec3(1.0f, 1.0f, 1.0f));
    setMesh(&proxy_);
}

moVolume::~moVolume() {
    moSafeRelease(level_);
}

void moVolume::readAhead(const std::string& fileName) {
    readAheads().start(fileName, [fileName] { return pack(fileName); });
}

void moVolume::dropReadAhead() {
    readAheads().clear();
}

moVolume::Packed moVolume::pack(const std::string& fileName) {
    Packed packed;
    std::vector<std::uint16_t> samples;
    if (!readSamples(fileName, samples, packed))
        return packed; // sizes 0, the reason said
    std::vector<float> density(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        density[i] = std::min(static_cast<float>(samples[i]) / 4095.0f, 1.0f);
    std::vector<std::uint16_t>().swap(samples);

    // Gradients on the linear index k, with S voxels a z slice: the first and
    // last slices take (1, 0, 0); elsewhere the x and y neighbours continue
    // into the next or previous row or slice at their ends.
    const std::size_t n = density.size();
    const std::size_t w = static_cast<std::size_t>(packed.width);
    const std::size_t slice = w * static_cast<std::size_t>(packed.height);
    packed.texels.resize(4 * n);
    std::uint8_t* texel = packed.texels.data();
    // Plain floats: this may run on a thread of its own (no engine objects).
    for (std::size_t k = 0; k < n; ++k, texel += 4) {
        float gx = 1.0f, gy = 0.0f, gz = 0.0f;
        if (k >= slice && k + slice < n) {
            gx = density[k + 1] - density[k - 1];
            gy = density[k + w] - density[k - w];
            gz = density[k + slice] - density[k - slice];
            moNormalize(gx, gy, gz);
        }
        texel[0] = gradientByte(gz);
        texel[1] = gradientByte(gx);
        texel[2] = static_cast<std::uint8_t>(density[k] * 255.0f);
        texel[3] = gradientByte(gy);
    }
    return packed;
}

void moVolume::loadVolume(const std::string& fileName) {
    if (moAMaterial* shared = materialManager.getManagedObject(fileName)) {
        setMaterial(shared);
        return;
    }
    auto* material = static_cast<moMaterialVolume*>(
        materialManager.__newManagedObject(fileName, new moMaterialVolume()));
    setMaterial(material);
    volumeMaterials.push_back(material);

    std::optional<Packed> ahead = readAheads().take(fileName);
    const Packed packed = ahead.has_value() ? std::move(*ahead) : pack(fileName);
    if (packed.unreadable)
        debugLog("Error loading file.");
    if (!packed.reason.empty()) {
        width_ = height_ = depth_ = 0;
        moTellUser("volume \"" + fileName + "\" not loaded: " + packed.reason);
        return;
    }
    width_ = packed.width;
    height_ = packed.height;
    depth_ = packed.depth;
    debugLog("- File loaded.");
    moDeviceVolumeTexture* texture = createVolumeTexture(packed);
    material->setDensityTexture(texture);
    moSafeRelease(texture); // the material holds its own reference
    material->getTransferTexture()->loadFromFile(transferFunctionFile);
    debugLog("- Data prepared.");
}

std::uint8_t moVolume::gradientByte(float component) {
    // (g + 1) x 128 truncated; +1 would give 256, which is kept at 255.
    const int value = static_cast<int>((component + 1.0f) * 128.0f);
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

moDeviceVolumeTexture* moVolume::createVolumeTexture(const Packed& packed) {
    moDevice* device = moActiveDevice();
    if (device == nullptr || packed.texels.empty())
        return nullptr;
    moDeviceVolumeTexture* texture = nullptr;
    if (device->CreateVolumeTexture(width_, height_, depth_, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &texture) != D3D_OK) {
        moTellUser("volume texture of " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " x " + std::to_string(depth_) + " could not be created");
        return nullptr;
    }
    moSafeRelease(level_);
    texture->GetVolumeLevel(0, &level_);
    D3DLOCKED_BOX locked{};
    if (level_ == nullptr || level_->LockBox(&locked, D3DLOCK_DISCARD) != D3D_OK)
        return texture;
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    const std::uint8_t* from = packed.texels.data();
    for (int z = 0; z < depth_; ++z) {
        for (int y = 0; y < height_; ++y, from += row) {
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) +
                            static_cast<std::size_t>(z) * locked.SlicePitch +
                            static_cast<std::size_t>(y) * locked.RowPitch,
                        from, row);
        }
    }
    level_->UnlockBox();
    return texture;
}

void moVolume::setSize(const moVec3& size) {
    const moVec3 h = size * 0.5f;
    // Position and 3D texture coordinate per corner: u runs against x, v
    // against z and w against y.
    const float corners[8][6] = {{-h.x, -h.y, -h.z, 1, 1, 1}, {h.x, -h.y, -h.z, 0, 1, 1},
                                 {h.x, -h.y, h.z, 0, 0, 1},   {-h.x, -h.y, h.z, 1, 0, 1},
                                 {-h.x, h.y, -h.z, 1, 1, 0},  {h.x, h.y, -h.z, 0, 1, 0},
                                 {h.x, h.y, h.z, 0, 0, 0},    {-h.x, h.y, h.z, 1, 0, 0}};
    moVertex store[8];
    std::vector<moVertex*> vertices;
    for (int i = 0; i < 8; ++i) {
        moVertex& v = store[i];
        v.setFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
        v.position.set(corners[i][0], corners[i][1], corners[i][2]);
        v.normal = v.position;
        v.textureCoordinateCounts[0] = 3;
        for (int c = 0; c < 3; ++c)
            v.textureCoordinates[0][c] = corners[i][3 + c];
        vertices.push_back(&v);
    }
    proxy_.createMesh(vertices, {0, 1, 3, 1, 2, 3, 4, 7, 5, 5, 7, 6, 4, 0, 3, 4, 3, 7,
                                 2, 7, 3, 6, 7, 2, 5, 6, 2, 1, 5, 2, 4, 5, 1, 0, 4, 1});
}

#include "geometry/moVolume.h"

#include "core/moDebugLog.h"
#include "core/moFileRead.h"
#include "core/moFramework.h"
#include "core/moMemoryLedger.h"
#include "core/moResourceManagers.h"
#include "core/moUserMessage.h"
#include "geometry/moVertex.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"

#include <algorithm>

std::vector<moMaterialVolume*> volumeMaterials;

namespace {

// A file holding fewer than this share of the samples its header claims is
// taken as broken rather than short, so a hostile header never makes us
// allocate for samples that are not there.
constexpr std::uint64_t shortFileDivisor = 2;
// A 512^3 data set is 256 MiB.
constexpr std::uint64_t maxFileBytes = 1ull << 30;

} // namespace

moVolume::moVolume(const std::string& fileName) {
    loadVolume(fileName);
    setSize(moVec3(1.0f, 1.0f, 1.0f));
    setMesh(&proxy_);
}

moVolume::~moVolume() {
    moSafeRelease(level_);
}

bool moVolume::readSamples(const std::string& fileName, std::vector<std::uint16_t>& samples,
                           std::string& reason) {
    std::vector<unsigned char> bytes;
    if (!moReadWholeFile(fileName, maxFileBytes, bytes, reason)) {
        debugLog("Error loading file.");
        return false;
    }
    if (bytes.size() < 6) {
        reason = "shorter than its 6-byte header";
        return false;
    }
    const int sizes[3] = {bytes[0] | bytes[1] << 8, bytes[2] | bytes[3] << 8,
                          bytes[4] | bytes[5] << 8};
    const std::uint64_t count = static_cast<std::uint64_t>(sizes[0]) * sizes[1] * sizes[2];
    const std::uint64_t held = (bytes.size() - 6) / 2;
    const std::string claimed = std::to_string(sizes[0]) + " x " + std::to_string(sizes[1]) +
                                " x " + std::to_string(sizes[2]);
    if (count == 0) {
        reason = "its header gives a zero size (" + claimed + ")";
        return false;
    }
    if (held < count / shortFileDivisor) {
        reason =
            "its header claims " + claimed + " samples but it holds only " + std::to_string(held);
        return false;
    }
    width_ = sizes[0];
    height_ = sizes[1];
    depth_ = sizes[2];
    // A short file leaves the missing samples 0.
    samples.assign(static_cast<std::size_t>(count), 0);
    const std::size_t present = static_cast<std::size_t>(std::min(count, held));
    for (std::size_t i = 0; i < present; ++i)
        samples[i] = static_cast<std::uint16_t>(bytes[6 + 2 * i] | bytes[7 + 2 * i] << 8);
    return true;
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

    std::vector<std::uint16_t> samples;
    std::string reason;
    if (!readSamples(fileName, samples, reason)) {
        width_ = height_ = depth_ = 0;
        moTellUser("volume \"" + fileName + "\" not loaded: " + reason);
        return;
    }
    debugLog("- File loaded.");

    voxels_.resize(samples.size());
    const auto voxelBytes = static_cast<long long>(voxels_.capacity() * sizeof(moVoxel));
    moMemoryLedger::add(moMemoryLedger::voxelData, voxelBytes);
    for (std::size_t i = 0; i < samples.size(); ++i)
        voxels_[i].density = std::min(static_cast<float>(samples[i]) / 4095.0f, 1.0f);
    std::vector<std::uint16_t>().swap(samples);
    computeGradients();
    moDeviceVolumeTexture* texture = nullptr;
    createVolumeTexture(&texture);
    material->setDensityTexture(texture);
    moSafeRelease(texture); // the material holds its own reference
    material->getTransferTexture()->loadFromFile(transferFunctionFile);
    debugLog("- Data prepared.");
    // The texture holds what is drawn; the voxels (40 bytes each, 80 MB for
    // the head) are not read again.
    std::vector<moVoxel>().swap(voxels_);
    moMemoryLedger::remove(moMemoryLedger::voxelData, voxelBytes);
}

void moVolume::computeGradients() {
    const std::size_t n = voxels_.size();
    const std::size_t w = static_cast<std::size_t>(width_);
    const std::size_t slice = w * static_cast<std::size_t>(height_);
    for (std::size_t k = 0; k < n; ++k) {
        moVec3& g = voxels_[k].gradient;
        if (k < slice || k + slice >= n) {
            g.set(1.0f, 0.0f, 0.0f);
            continue;
        }
        // Neighbours on the linear index: at the ends of a row or slice they
        // continue into the next or previous one.
        g.set(voxels_[k + 1].density - voxels_[k - 1].density,
              voxels_[k + w].density - voxels_[k - w].density,
              voxels_[k + slice].density - voxels_[k - slice].density);
        g.normalize();
    }
}

std::uint8_t moVolume::gradientByte(float component) {
    // (g + 1) x 128 truncated; +1 would give 256, which is kept at 255.
    const int value = static_cast<int>((component + 1.0f) * 128.0f);
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void moVolume::createVolumeTexture(moDeviceVolumeTexture** texture) {
    *texture = nullptr;
    moDevice* device = moActiveDevice();
    if (device == nullptr || voxels_.empty())
        return;
    if (device->CreateVolumeTexture(width_, height_, depth_, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture) != D3D_OK) {
        moTellUser("volume texture of " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " x " + std::to_string(depth_) + " could not be created");
        return;
    }
    moSafeRelease(level_);
    (*texture)->GetVolumeLevel(0, &level_);
    D3DLOCKED_BOX locked{};
    if (level_ == nullptr || level_->LockBox(&locked, 0) != D3D_OK)
        return;
    auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
    std::size_t k = 0;
    for (int z = 0; z < depth_; ++z) {
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* texel = bytes + static_cast<std::size_t>(z) * locked.SlicePitch +
                                  static_cast<std::size_t>(y) * locked.RowPitch;
            for (int x = 0; x < width_; ++x, ++k, texel += 4) {
                const moVoxel& v = voxels_[k];
                texel[0] = gradientByte(v.gradient.z);
                texel[1] = gradientByte(v.gradient.x);
                texel[2] = static_cast<std::uint8_t>(v.density * 255.0f);
                texel[3] = gradientByte(v.gradient.y);
            }
        }
    }
    level_->UnlockBox();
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

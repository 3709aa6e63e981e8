#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moDeviceTypes.h"

#include <cstdint>
#include <vector>

// A vertex or index buffer (IDirect3DVertexBuffer9 / IDirect3DIndexBuffer9).
// Lock hands out CPU memory; Unlock uploads the locked range.
class moDeviceBuffer : public moDeviceResource {
public:
    std::uint32_t getLength() const { return static_cast<std::uint32_t>(data_.size()); }
    unsigned getGlName() const { return glName_; }

    // A size of 0 locks everything from offset on.
    moResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    moResult Unlock();

protected:
    moDeviceBuffer(moDevice* device, std::uint32_t length);
    ~moDeviceBuffer() override;

private:
    unsigned glName_ = 0;
    std::vector<std::uint8_t> data_;
    std::uint32_t lockOffset_ = 0;
    std::uint32_t lockSize_ = 0;
    bool locked_ = false;
};

class moDeviceVertexBuffer final : public moDeviceBuffer {
public:
    std::uint32_t getFVF() const { return fvf_; }

private:
    friend class moDevice;
    friend class moDeviceMesh;
    moDeviceVertexBuffer(moDevice* device, std::uint32_t length, std::uint32_t fvf)
        : moDeviceBuffer(device, length), fvf_(fvf) {}
    std::uint32_t fvf_;
};

// 16-bit indices.
class moDeviceIndexBuffer final : public moDeviceBuffer {
private:
    friend class moDevice;
    friend class moDeviceMesh;
    using moDeviceBuffer::moDeviceBuffer;
};

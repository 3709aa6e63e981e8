/*
 * Pairs a GL buffer with a CPU copy of the same length. Lock checks and records a range and points
 * the caller into the copy; Unlock sends that range to GL and ends the lock. One lock can be open
 * at a time, and GL sees the writes only after Unlock.
 */
#include "render/device/moDeviceBuffer.h"

#include "core/moMemoryLedger.h"
#include "render/device/moDevice.h"

#include "render/device/moGlObjects.h"

#include <epoxy/gl.h>

moDeviceBuffer::moDeviceBuffer(moDevice* device, std::uint32_t length)
    : moDeviceResource(device), data_(length, 0) {
    glCreateBuffers(1, &glName_);
    moGlObjects::created(moGlObjects::buffer);
    // The storage is immutable, so without GL_DYNAMIC_STORAGE_BIT the upload in Unlock would fail.
    glNamedBufferStorage(glName_, static_cast<GLsizeiptr>(length), nullptr, GL_DYNAMIC_STORAGE_BIT);
    // The buffer and the copy it is filled from.
    moMemoryLedger::add(moMemoryLedger::meshes, 2ll * length);
}

moDeviceBuffer::~moDeviceBuffer() {
    moMemoryLedger::remove(moMemoryLedger::meshes, 2ll * static_cast<long long>(data_.size()));
    {
        glDeleteBuffers(1, &glName_);
        moGlObjects::deleted(moGlObjects::buffer);
    }
}

moResult moDeviceBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                              std::uint32_t) {
    if (data == nullptr || locked_ || offset > data_.size())
        return D3DERR_INVALIDCALL;
    if (size == 0)
        size = static_cast<std::uint32_t>(data_.size()) - offset;
    // Compares with the room left, since offset + size could wrap around in 32 bits. With 100
    // bytes and offset 60, size 41 is refused.
    if (size > data_.size() - offset)
        return D3DERR_INVALIDCALL;
    lockOffset_ = offset;
    lockSize_ = size;
    locked_ = true;
    *data = data_.data() + offset;
    return D3D_OK;
}

moResult moDeviceBuffer::Unlock() {
    if (!locked_)
        return D3DERR_INVALIDCALL;
    if (lockSize_ > 0)
        glNamedBufferSubData(glName_, lockOffset_, lockSize_, data_.data() + lockOffset_);
    locked_ = false;
    return D3D_OK;
}

/*
 * Describes one image to draw into and decides who owns it. A surface with a container passes its
 * reference calls on to that container; one without uses its own count. Only a renderbuffer
 * surface deletes its GL object and has its own ledger entry, since a texture accounts for its own
 * storage.
 */
#include "render/device/moDeviceSurface.h"

#include "core/moMemoryLedger.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceBaseTexture.h"
#include "render/device/moGlFormat.h"

#include "render/device/moGlObjects.h"

#include <epoxy/gl.h>

moDeviceSurface::moDeviceSurface(moDevice* device, moDeviceResource* container, unsigned glName,
                                 bool renderbuffer, int level, int layer, int width, int height,
                                 D3DFORMAT format)
    : moDeviceResource(device), container_(container), glName_(glName), renderbuffer_(renderbuffer),
      level_(level), layer_(layer), width_(width), height_(height), format_(format),
      isDepth_(moGlFormatOf(format).depth) {
    if (renderbuffer_)
        moMemoryLedger::add(moMemoryLedger::renderTargets,
                            moStorageBytes(format_, width_, height_, 1, 1));
}

moDeviceSurface::~moDeviceSurface() {
    getDevice()->forgetSurface(this);
    if (renderbuffer_) {
        // Recomputes the amount the constructor added, so format and size must stay unchanged in
        // between.
        moMemoryLedger::remove(moMemoryLedger::renderTargets,
                               moStorageBytes(format_, width_, height_, 1, 1));
        glDeleteRenderbuffers(1, &glName_);
        moGlObjects::deleted(moGlObjects::renderbuffer);
    }
}

unsigned long moDeviceSurface::AddRef() {
    // With a container, the surface's own count stays at 1 and never triggers its deletion.
    return container_ != nullptr ? container_->AddRef() : moDeviceResource::AddRef();
}

unsigned long moDeviceSurface::Release() {
    return container_ != nullptr ? container_->Release() : moDeviceResource::Release();
}

/*
 * Unbinds texture stage 0, so no texture from an earlier draw stays there.
 */
#include "render/moMaterialNo.h"

#include "core/moFramework.h"
#include "render/device/moDevice.h"

void moMaterialNo::beforeRender() {
    if (moDevice* device = moActiveDevice())
        device->SetTexture(0, nullptr);
}

// Images: a texture (JPEG, PNG, BMP, TGA) and a cube map (DDS or six faces
// in a row) from the same bytes.
#include "FuzzSupport.h"

#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moDevice* device = fuzz::device();
    const std::string path = fuzz::writeInput(data, size, ".img");
    std::string reason;
    moDeviceTexture* texture = nullptr;
    if (SUCCEEDED(moCreateTextureFromFile(device, path, &texture, &reason)) && texture != nullptr)
        texture->Release();
    moDeviceCubeTexture* cube = nullptr;
    if (SUCCEEDED(moCreateCubeTextureFromFile(device, path, &cube, &reason)) && cube != nullptr)
        cube->Release();
    return 0;
}

#pragma once

#include "render/device/moDeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class moDevice;
class moDeviceTexture;
class moDeviceCubeTexture;

// The counterpart of D3DXCreateTextureFromFile: a JPEG, PNG, BMP or TGA image
// as an A8R8G8B8 texture with a full mipmap chain, top row first. On failure
// `reason` says why (the file is missing, or not an image it can read).
moResult moCreateTextureFromFile(moDevice* device, const std::string& path,
                                 moDeviceTexture** texture, std::string* reason);

// The counterpart of D3DXCreateCubeTextureFromFile. Reads
//  - DDS cube maps with all six faces, 32-bit uncompressed (A8R8G8B8 or
//    X8R8G8B8), with or without mipmaps;
//  - images holding the six faces side by side in one row (width = 6 x
//    height), in the order +X, -X, +Y, -Y, +Z, -Z.
moResult moCreateCubeTextureFromFile(moDevice* device, const std::string& path,
                                     moDeviceCubeTexture** texture, std::string* reason);

// Writes RGBA8 rows (top row first) as a PNG file; an existing file of that
// name is replaced only by a complete picture. False, with the reason (when
// asked for), when the file cannot be written.
bool moWritePng(const std::string& path, int width, int height,
                const std::vector<std::uint8_t>& rgba, std::string* reason = nullptr);

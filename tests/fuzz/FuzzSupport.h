#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class moDevice;

// Helpers shared by the fuzz targets.
namespace fuzz {

// Writes the input to this process's scratch file of that extension (the
// loaders read paths) and answers its path.
std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension);

// A headless device (llvmpipe) made on first use, installed as the
// framework's device so that the engine's stores can create resources.
moDevice* device();

// Gives back every managed object an input left in the process-wide stores.
void releaseStores();

} // namespace fuzz

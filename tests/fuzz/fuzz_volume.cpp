// The head data set: a volume node reading samples, working out gradients
// and filling its volume texture.
#include "FuzzSupport.h"

#include "geometry/moVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::device();
    const std::string path = fuzz::writeInput(data, size, ".dat");
    { moVolume volume(path); }
    fuzz::releaseStores();
    return 0;
}

// config.xml: the XML reader and the number conversion of its values.
#include "FuzzSupport.h"

#include "app/moConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, ".xml");
    moConfig config;
    std::string reason;
    readConfig(path.c_str(), config, &reason);
    // The values straight through the conversion too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    parseConfigInteger(text.c_str());
    return 0;
}

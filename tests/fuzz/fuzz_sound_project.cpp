// The sound-event project (.fev).
#include "FuzzSupport.h"

#include "audio/moSoundProject.h"

// The string is built from pointer and size, so zero bytes inside the input reach the parser too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    moSoundProject project;
    std::string reason;
    moSoundProject::parse(text, "/media/fmod/demo.fev", project, reason);
    return 0;
}

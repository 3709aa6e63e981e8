// Effect files: the fragment gatherer, then the linker's assembly of every
// vertex fragment and every pixel fragment, in file order, into GLSL. (The
// GLSL compiler is the driver's; it is not fuzzed here.)
#include "FuzzSupport.h"

#include "render/device/moFragmentLinker.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    if (moGatherFragments(text, "fuzz.fx", &buffer, &errors) != D3D_OK || buffer == nullptr)
        return 0;
    for (moShaderStage stage : {moShaderStage::vertex, moShaderStage::pixel}) {
        std::vector<moFragmentHandle> handles;
        for (const auto& fragment : buffer->getFragments())
            if (fragment->stage == stage)
                handles.push_back(fragment.get());
        std::string source;
        moFragmentLinker::buildSource(stage, handles.data(),
                                      static_cast<std::uint32_t>(handles.size()), source, errors);
    }
    buffer->Release();
    return 0;
}

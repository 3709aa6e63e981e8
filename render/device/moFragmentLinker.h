#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moDeviceTypes.h"
#include "render/device/moShaderCode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One named shader fragment gathered from an effect file.
struct moFragment {
    std::string name;
    std::string file;                      // the path it was gathered from
    int line = 0;                          // line of the fragment's first line in the file
    moShaderStage stage;                   // from its function's parameter (VSState or PSState)
    std::vector<std::string> uniformLines; // "uniform <type> <name>[n];" as declared
    std::vector<int> uniformLineNumbers;
    std::string code; // everything else, from `codeLine` on
    int codeLine = 0;
};

using moFragmentHandle = const moFragment*;

// The fragments of one effect file (the counterpart of the buffer that
// D3DXGatherFragmentsFromFile fills).
class moFragmentBuffer final : public moDeviceResource {
public:
    const std::vector<std::shared_ptr<const moFragment>>& getFragments() const {
        return fragments_;
    }

private:
    friend moResult moGatherFragments(const std::string&, const std::string&, moFragmentBuffer**,
                                      std::string*);
    moFragmentBuffer() : moDeviceResource(nullptr) {}
    std::vector<std::shared_ptr<const moFragment>> fragments_;
};

// Reads an effect file and gathers its fragments. On failure answers an error
// and, in `errors`, one line per problem naming the file and line.
moResult moGatherFragmentsFromFile(const std::string& path, moFragmentBuffer** fragments,
                                   std::string* errors);
// The same on text already read; `path` names it in messages.
moResult moGatherFragments(const std::string& text, const std::string& path,
                           moFragmentBuffer** fragments, std::string* errors);

// Links ordered lists of fragments into shader stages (the counterpart of
// ID3DXFragmentLinker). Handles stay valid for the life of the linker.
class moFragmentLinker final : public moDeviceResource {
public:
    // Adds the buffer's fragments; a fragment of the same file and name that
    // was added before is kept as it is.
    moResult AddFragments(const moFragmentBuffer* fragments);
    // The fragments of a file gathered again: a fragment the linker has (same
    // name and file) takes the new text, so that its handles stay valid; new
    // ones are added. Answers how many it had.
    int ReplaceFragments(const moFragmentBuffer* fragments);
    // The first added fragment of that name, or null.
    moFragmentHandle GetFragmentHandleByName(std::string_view name) const;
    // profile "vs_3_0" or "ps_3_0". Uniforms are merged by name (identical
    // declarations once, conflicting ones an error); the generated main runs
    // the fragments in list order over one shared state.
    moResult LinkShader(const char* profile, std::uint32_t flags, const moFragmentHandle* handles,
                        std::uint32_t count, moShaderCode** code, std::string* errors);

    // Called with the GLSL of every stage linked from then on (null: none):
    // for a program that dumps them for another compiler to check.
    using LinkObserver = std::function<void(moShaderStage stage, const moFragmentHandle* handles,
                                            std::uint32_t count, const std::string& source)>;
    static void setLinkObserver(LinkObserver observer);

    // The GLSL a list links into (for diagnostics and tests).
    static bool buildSource(moShaderStage stage, const moFragmentHandle* handles,
                            std::uint32_t count, std::string& source, std::string& errors);

private:
    friend moResult moCreateFragmentLinker(moDevice*, std::uint32_t, moFragmentLinker**);
    explicit moFragmentLinker(moDevice* device) : moDeviceResource(device) {}
    std::vector<std::shared_ptr<const moFragment>> fragments_;
};

moResult moCreateFragmentLinker(moDevice* device, std::uint32_t cacheSize,
                                moFragmentLinker** linker);

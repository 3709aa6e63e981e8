#pragma once

#include "core/moBase.h"
#include "core/moIManagerListener.h"
#include "render/device/moFragmentLinker.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class moDeviceShader;
class moConstantTable;
class moFragmentBuffer;
class moFragmentLinker;

// The fragment handles a material contributes to its shaders (null: none).
struct moMaterialFragments {
    moFragmentHandle firstVertex = nullptr;
    moFragmentHandle secondVertex = nullptr;
    moFragmentHandle firstPixel = nullptr;
    moFragmentHandle secondPixel = nullptr;
    moFragmentHandle finalPixel = nullptr; // the last fragment of lit pixel shaders
};

// The fragment handles of a node's own stages, or of a light.
struct moStageFragments {
    moFragmentHandle vertex = nullptr;
    moFragmentHandle pixel = nullptr;
};

// The one place that reads effect files ("effects/<file>.fx"), links fragment
// lists into vertex and pixel shaders and caches them, so that each distinct
// list is linked once. Gather and link failures show a message box and leave
// the caller's handle or shader null; the program goes on.
class moShaderFactory : public moIManagerListener, public moBase {
    MO_REGISTERED_CLASS(moShaderFactory, moBase)

public:
    moShaderFactory();
    ~moShaderFactory() override;
    moShaderFactory(const moShaderFactory&) = delete;
    moShaderFactory& operator=(const moShaderFactory&) = delete;

    static moShaderFactory* getInstance();

    // The named fragment of an effect file; the file is read on its first request.
    moFragmentHandle getFragment(const std::string& fragmentName, const std::string& fileName);

    // Link the list as given and cache the result (no cache lookup).
    void linkVertexShader(const moFragmentHandle* handles, std::uint32_t count,
                          moDeviceShader** shader, moConstantTable** constants, bool ownsHandles);
    void linkPixelShader(const moFragmentHandle* handles, std::uint32_t count,
                         moDeviceShader** shader, moConstantTable** constants, bool ownsHandles);
    // Cache lookup only: the first entry with the same handles in the same order.
    bool findVertexShader(const moFragmentHandle* handles, std::uint32_t count,
                          moDeviceShader** shader, moConstantTable** constants) const;
    bool findPixelShader(const moFragmentHandle* handles, std::uint32_t count,
                         moDeviceShader** shader, moConstantTable** constants) const;

    // A material's list, with a node's fragment (node may be null) and a
    // light's fragments, found in the cache or linked.
    void buildVertexShader(const moMaterialFragments& material, const moStageFragments* node,
                           moDeviceShader** shader, moConstantTable** constants);
    void buildLitVertexShader(const moMaterialFragments& material, const moStageFragments* node,
                              const moStageFragments& light, moDeviceShader** shader,
                              moConstantTable** constants);
    void buildPixelShader(const moMaterialFragments& material, const moStageFragments* node,
                          moDeviceShader** shader, moConstantTable** constants);
    void buildLitPixelShader(const moMaterialFragments& material, const moStageFragments* node,
                             const moStageFragments& light, moDeviceShader** shader,
                             moConstantTable** constants);

    // Reads an effect file (as named to getFragment) again and links every
    // cached shader that uses one of its fragments anew; each shader takes its
    // new program in place, so every holder draws with it. A shader that does
    // not link keeps its last good program; the errors (file, fragment, line)
    // go to the user once each. False when the file cannot be read or any
    // shader did not link.
    bool reloadFile(const std::string& fileName);
    // The effect files read so far (names as given to getFragment).
    std::vector<std::string> getFileNames() const;
    // Releases every shader, table, file buffer and the linker (on EV_SHUTDOWN).
    void releaseAll();
    void handleEvent(moManagerEvent* event) override;

    std::size_t getFragmentFileCount() const { return files_.size(); }
    std::size_t getVertexCacheSize() const { return vertexCache_.size(); }
    std::size_t getPixelCacheSize() const { return pixelCache_.size(); }

private:
    struct FragmentFile {
        std::string name;
        moFragmentBuffer* fragments;
    };
    struct CacheEntry {
        std::vector<moFragmentHandle> handles;
        bool ownsHandles;
        moDeviceShader* shader;
        moConstantTable* constants;
    };
    using Cache = std::vector<CacheEntry>;

    void link(const char* profile, Cache& cache, const moFragmentHandle* handles,
              std::uint32_t count, moDeviceShader** shader, moConstantTable** constants,
              bool ownsHandles);
    static bool find(const Cache& cache, const moFragmentHandle* handles, std::uint32_t count,
                     moDeviceShader** shader, moConstantTable** constants);
    void build(const char* profile, Cache& cache, const std::vector<moFragmentHandle>& handles,
               moDeviceShader** shader, moConstantTable** constants);
    static void release(Cache& cache);

    std::vector<FragmentFile> files_;
    // Files that could not be gathered and link errors already shown.
    std::set<std::string> reported_;
    // Files that could not be gathered, by path, with the version that failed.
    std::map<std::string, std::string> failedFiles_;
    Cache vertexCache_;
    Cache pixelCache_;
    moFragmentLinker* linker_ = nullptr;
};

// The program's one instance (constructed during static initialisation).
extern moShaderFactory shaderFactory;

/*
 * Turns effect files into fragments, and ordered lists of fragments into cached vertex and pixel
 * shaders. getFragment() loads a file once, hands its buffer to the shared linker and returns a
 * handle, or null on failure. The build methods put such handles into a list, and build() looks
 * that list up in the cache before link() compiles it and adds an entry. An entry keeps the
 * handles next to the shader and its constant table, which lets reloadFile() relink it in place.
 * releaseAll() drops everything but the file names, so a later request starts again with a new
 * linker.
 */
#include "render/moShaderFactory.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "core/moUserMessage.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moShaderCode.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// The first line of a report, and how many more it has: a broken file can
// give dozens of problems, the user needs one line to act on (the whole
// report goes to the log).
std::string firstProblem(const std::string& report) {
    const std::size_t end = report.find('\n');
    if (end == std::string::npos)
        return report;
    // A newline counts only if another character than a newline follows it, so blank lines and a
    // trailing newline add nothing: the lines "a", "b", an empty one and "c" give "a (and 2
    // more)".
    int more = 0;
    for (std::size_t at = end; at != std::string::npos; at = report.find('\n', at + 1))
        more += at + 1 < report.size() && report[at + 1] != '\n' ? 1 : 0;
    return report.substr(0, end) +
           (more > 0 ? " (and " + std::to_string(more) + " more)" : std::string());
}

// What tells one version of a file from another: size and change time
// (empty when the file cannot be looked at).
std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    // The nanoseconds tell apart two saves within one second that leave the size the same, as far
    // as the file system records them.
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

moShaderFactory::moShaderFactory() {
    // Registering with the manager is what brings EV_SHUTDOWN to handleEvent().
    moManager::getInstance()->addManager(this);
}

moShaderFactory::~moShaderFactory() {
    releaseAll();
    // The global factory is destroyed during static destruction, when the manager may already be
    // gone, so only an existing one is asked for.
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

moShaderFactory* moShaderFactory::getInstance() {
    return &shaderFactory;
}

moFragmentHandle moShaderFactory::getFragment(const std::string& fragmentName,
                                              const std::string& fileName) {
    // Made on demand, here and in link(), because releaseAll() drops the linker and a later
    // request needs a new one.
    if (linker_ == nullptr)
        moCreateFragmentLinker(moActiveDevice(), 0, &linker_);
    FragmentFile* file = nullptr;
    for (FragmentFile& f : files_) {
        if (f.name == fileName) {
            file = &f;
            break;
        }
    }
    // A file is read on its first request (or again after releaseAll).
    if (file == nullptr || file->fragments == nullptr) {
        moFragmentBuffer* fragments = nullptr;
        std::string errors;
        const std::string path = "effects/" + fileName + ".fx";
        // A file that failed is read again only once it has changed: every
        // node asks for its fragments every frame, and gathering a broken
        // file of megabytes each time stalled the demo for minutes.
        const std::string stamp = fileStamp(path);
        // A missing file has an empty stamp: its first failure stores that, later requests match
        // it and end here, and once the file exists its stamp is no longer empty, so it is read.
        if (const auto failed = failedFiles_.find(path);
            failed != failedFiles_.end() && failed->second == stamp) {
            debugLog("Gather fragments from file error: " + path);
            return nullptr;
        }
        if (FAILED(moGatherFragmentsFromFile(path, &fragments, &errors))) {
            failedFiles_[path] = stamp;
            while (!errors.empty() && errors.back() == '\n')
                errors.pop_back();
            // Once per file: every material asking for it again learns nothing new.
            if (reported_.insert(path).second) {
                debugLog(errors);
                moMessageBox(firstProblem(errors), "Gather fragments from file error");
            } else
                debugLog("Gather fragments from file error: " + path);
            return nullptr;
        }
        // Only a successful read gets an entry. After releaseAll() the name is still listed with a
        // null buffer, and that entry is refilled instead of a second one being added. The pointer
        // is taken after push_back(), since a growing vector moves its elements.
        if (file == nullptr) {
            files_.push_back(FragmentFile{fileName, fragments});
            file = &files_.back();
        } else {
            file->fragments = fragments;
        }
    }
    // Added on every request, as the fragments of a file released at shutdown
    // would otherwise be gone; the linker keeps fragments it already has.
    linker_->AddFragments(file->fragments);
    return linker_->GetFragmentHandleByName(fragmentName);
}

std::vector<std::string> moShaderFactory::getFileNames() const {
    std::vector<std::string> names;
    // Entries emptied by releaseAll() keep their name but have a null buffer, so they are left out
    // until the file is read again.
    for (const FragmentFile& f : files_)
        if (f.fragments != nullptr)
            names.push_back(f.name);
    return names;
}

bool moShaderFactory::reloadFile(const std::string& fileName) {
    FragmentFile* file = nullptr;
    for (FragmentFile& f : files_)
        if (f.name == fileName && f.fragments != nullptr)
            file = &f;
    // Only a file that is loaded at the moment can be reloaded; one never read, or released since,
    // gives false without a message.
    if (file == nullptr || linker_ == nullptr)
        return false;
    const std::string path = "effects/" + fileName + ".fx";
    moFragmentBuffer* fresh = nullptr;
    std::string errors;
    // Gathered into a separate buffer first, so that a file with errors leaves the linker, the old
    // buffer and the cached shaders untouched.
    if (FAILED(moGatherFragmentsFromFile(path, &fresh, &errors))) {
        while (!errors.empty() && errors.back() == '\n')
            errors.pop_back();
        debugLog(errors);
        moTellUser(firstProblem(errors) + " (the shaders of " + path + " stay as they were)");
        return false;
    }
    // The linker takes the new fragments before the old buffer is released. The cached lists keep
    // their handles across this step, so the relinking below depends on those handles staying
    // valid.
    linker_->ReplaceFragments(fresh);
    file->fragments->Release();
    file->fragments = fresh;

    bool allLinked = true;
    moDevice* device = moActiveDevice();
    for (auto [profile, cache] :
         {std::pair<const char*, Cache*>{"vs_3_0", &vertexCache_}, {"ps_3_0", &pixelCache_}}) {
        for (CacheEntry& entry : *cache) {
            // The handles need no null check, as link() refuses a list with a null handle before
            // it can be cached. The comparison is with the whole path: the name "blur" matches
            // fragments whose file is "effects/blur.fx".
            const bool uses = std::any_of(entry.handles.begin(), entry.handles.end(),
                                          [&](moFragmentHandle h) { return h->file == path; });
            if (!uses || device == nullptr)
                continue;
            moShaderCode* code = nullptr;
            std::string linkErrors;
            if (FAILED(linker_->LinkShader(profile, 0, entry.handles.data(),
                                           static_cast<std::uint32_t>(entry.handles.size()), &code,
                                           &linkErrors))) {
                while (!linkErrors.empty() && linkErrors.back() == '\n')
                    linkErrors.pop_back();
                // The set is shared with link(), so an error text already shown there is not shown
                // again. The loop then goes on, and one broken list does not keep the others from
                // being renewed.
                if (reported_.insert(linkErrors).second)
                    moTellUser(linkErrors + " (the last good shader stays in use)");
                allLinked = false;
                continue;
            }
            // Shader and constant table change together, since the table has to describe the
            // program that is running. The objects themselves stay, so pointers handed out earlier
            // remain usable.
            entry.shader->replaceCode(code);
            entry.constants->replaceCode(code);
            code->Release();
        }
    }
    debugLog("reloaded " + path);
    return allLinked;
}

// Success fills both outputs and adds a cache entry; the failure paths leave *shader and
// *constants untouched, so the caller has to set them to null beforehand. A failed list is not
// cached: the next request links it again, and reported_ keeps the message box from coming back.
void moShaderFactory::link(const char* profile, Cache& cache, const moFragmentHandle* handles,
                           std::uint32_t count, moDeviceShader** shader,
                           moConstantTable** constants, bool ownsHandles) {
    moShaderCode* code = nullptr;
    std::string errors;
    moDevice* device = moActiveDevice();
    if (linker_ == nullptr)
        moCreateFragmentLinker(device, 0, &linker_);
    if (std::find(handles, handles + count, nullptr) != handles + count) {
        // A fragment of a file that could not be read (reported then): no
        // shader, and nothing more to say.
        debugLog("shader not linked: a fragment of its list is missing");
        return;
    }
    if (device == nullptr) {
        // Handled like a link error, so a missing device is also reported once and then only
        // logged.
        errors = "no graphics device";
    } else if (SUCCEEDED(linker_->LinkShader(profile, 0, handles, count, &code, &errors))) {
        moConstantTable* table = moConstantTable::create(code);
        moDeviceShader* created = nullptr;
        // The first letter of the profile picks the kind: "vs_3_0" makes a vertex shader, "ps_3_0"
        // a pixel shader.
        if (profile[0] == 'v')
            device->CreateVertexShader(code, &created);
        else
            device->CreatePixelShader(code, &created);
        // This reference is needed only until the table and the shader have been made from the
        // code.
        code->Release();
        *shader = created;
        *constants = table;
        // Cache and caller get the same pointers and no reference is added here. release() gives
        // them up, so a holder must not use them after releaseAll().
        cache.push_back(CacheEntry{std::vector<moFragmentHandle>(handles, handles + count),
                                   ownsHandles, created, table});
        return;
    }
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    // A broken fragment breaks every list it is in: say each error once.
    if (reported_.insert(errors).second) {
        debugLog(errors);
        moMessageBox(firstProblem(errors), "shader compilation error");
    } else
        debugLog("shader compilation error (as before)");
}

void moShaderFactory::linkVertexShader(const moFragmentHandle* handles, std::uint32_t count,
                                       moDeviceShader** shader, moConstantTable** constants,
                                       bool ownsHandles) {
    // Linking a list that is already cached adds a second entry, and find() goes on returning the
    // first.
    link("vs_3_0", vertexCache_, handles, count, shader, constants, ownsHandles);
}

void moShaderFactory::linkPixelShader(const moFragmentHandle* handles, std::uint32_t count,
                                      moDeviceShader** shader, moConstantTable** constants,
                                      bool ownsHandles) {
    link("ps_3_0", pixelCache_, handles, count, shader, constants, ownsHandles);
}

bool moShaderFactory::find(const Cache& cache, const moFragmentHandle* handles, std::uint32_t count,
                           moDeviceShader** shader, moConstantTable** constants) {
    for (const CacheEntry& entry : cache) {
        // The sizes are compared first because std::equal reads as many handles from the caller's
        // array as the entry has. Order counts: {A, B} does not match {B, A}.
        if (entry.handles.size() == count &&
            std::equal(entry.handles.begin(), entry.handles.end(), handles)) {
            *shader = entry.shader;
            *constants = entry.constants;
            return true;
        }
    }
    return false;
}

bool moShaderFactory::findVertexShader(const moFragmentHandle* handles, std::uint32_t count,
                                       moDeviceShader** shader, moConstantTable** constants) const {
    return find(vertexCache_, handles, count, shader, constants);
}

bool moShaderFactory::findPixelShader(const moFragmentHandle* handles, std::uint32_t count,
                                      moDeviceShader** shader, moConstantTable** constants) const {
    return find(pixelCache_, handles, count, shader, constants);
}

void moShaderFactory::build(const char* profile, Cache& cache,
                            const std::vector<moFragmentHandle>& handles, moDeviceShader** shader,
                            moConstantTable** constants) {
    const auto count = static_cast<std::uint32_t>(handles.size());
    // A hit has already filled the outputs, so only a new list costs a link.
    if (find(cache, handles.data(), count, shader, constants))
        return;
    link(profile, cache, handles.data(), count, shader, constants, true);
}

namespace {

// Leaves out an absent optional stage, since a null handle in the list would make link() refuse it
// as a whole.
void appendIf(std::vector<moFragmentHandle>& list, moFragmentHandle handle) {
    if (handle != nullptr)
        list.push_back(handle);
}
} // namespace

void moShaderFactory::buildVertexShader(const moMaterialFragments& material,
                                        const moStageFragments* node, moDeviceShader** shader,
                                        moConstantTable** constants) {
    // The unlit list is the lit one without a light fragment.
    buildLitVertexShader(material, node, moStageFragments{}, shader, constants);
}

void moShaderFactory::buildLitVertexShader(const moMaterialFragments& material,
                                           const moStageFragments* node,
                                           const moStageFragments& light, moDeviceShader** shader,
                                           moConstantTable** constants) {
    // The first fragment is added without a null check: if it is missing, link() makes no shader.
    // The others are optional, so with no node fragment the list is first, light, second.
    std::vector<moFragmentHandle> list{material.firstVertex};
    if (node != nullptr)
        appendIf(list, node->vertex);
    appendIf(list, light.vertex);
    appendIf(list, material.secondVertex);
    build("vs_3_0", vertexCache_, list, shader, constants);
}

void moShaderFactory::buildPixelShader(const moMaterialFragments& material,
                                       const moStageFragments* node, moDeviceShader** shader,
                                       moConstantTable** constants) {
    // All three parts are optional here; their order is part of the cache key.
    std::vector<moFragmentHandle> list;
    appendIf(list, material.firstPixel);
    if (node != nullptr)
        appendIf(list, node->pixel);
    appendIf(list, material.secondPixel);
    build("ps_3_0", pixelCache_, list, shader, constants);
}

void moShaderFactory::buildLitPixelShader(const moMaterialFragments& material,
                                          const moStageFragments* node,
                                          const moStageFragments& light, moDeviceShader** shader,
                                          moConstantTable** constants) {
    std::vector<moFragmentHandle> list;
    appendIf(list, material.firstPixel);
    if (node != nullptr)
        appendIf(list, node->pixel);
    appendIf(list, material.secondPixel);
    appendIf(list, light.pixel);
    // Like the first vertex fragment, the final one is required: a null handle stays in the list
    // and stops the link. It comes after the light's fragment, which itself follows the material's
    // second.
    list.push_back(material.finalPixel);
    build("ps_3_0", pixelCache_, list, shader, constants);
}

void moShaderFactory::release(Cache& cache) {
    for (CacheEntry& entry : cache) {
        moSafeRelease(entry.shader);
        moSafeRelease(entry.constants);
    }
    cache.clear();
}

void moShaderFactory::releaseAll() {
    // Forgetting the reports and failed versions means that after a release broken files are read
    // again and their errors shown again.
    reported_.clear();
    failedFiles_.clear();
    release(vertexCache_);
    release(pixelCache_);
    // The entries stay in files_ with a null buffer, which getFragment() takes as the sign to read
    // the file again.
    for (FragmentFile& file : files_)
        moSafeRelease(file.fragments);
    moSafeRelease(linker_);
}

void moShaderFactory::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_SHUTDOWN)
        releaseAll();
}

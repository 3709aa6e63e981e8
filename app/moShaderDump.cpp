/*
 * Writes the source of linked shader stages into a folder. The constructor registers an observer
 * with moFragmentLinker; on each link it joins the fragment names, makes a file name of them and
 * hands the source to write. The first failure is kept in error_ and stops all later writes. The
 * destructor removes the observer.
 */
#include "app/moShaderDump.h"

#include "core/moOutputFile.h"
#include "render/device/moFragmentLinker.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

bool moShaderDump::check(const std::string& folder, std::string& error) {
    std::error_code ec;
    // With an error code passed, a failed lookup answers false instead of throwing.
    if (!fs::is_directory(folder, ec)) {
        error = "no such folder";
        return false;
    }
    // Creating a file in a folder takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder cannot be written to";
        return false;
    }
    return true;
}

moShaderDump::moShaderDump(std::string folder) : folder_(std::move(folder)) {
    // The observer holds `this`, so it must not outlive the object: a later link would call into
    // freed memory.
    moFragmentLinker::setLinkObserver([this](moShaderStage stage, const moFragmentHandle* handles,
                                             std::uint32_t count, const std::string& source) {
        std::string names;
        // An empty slot keeps its place in the name, as in "fragA+none".
        for (std::uint32_t i = 0; i < count; ++i)
            names += (i == 0 ? "" : "+") + (handles[i] != nullptr ? handles[i]->name : "none");
        write(fileName(names, stage == moShaderStage::vertex), source);
    });
}

moShaderDump::~moShaderDump() {
    moFragmentLinker::setLinkObserver(nullptr);
}

std::string moShaderDump::fileName(const std::string& joinedNames, bool vertex) {
    // Fragment names are identifiers; anything else becomes '_'. A long
    // chain keeps its start and a hash of the whole, within a file name's
    // 255 bytes.
    std::string name;
    for (char c : joinedNames) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '+';
        name += plain ? c : '_';
    }
    // 180 characters, 17 of "~" and hash, and 5 of extension make 202 bytes. The hash is of the
    // full joined names, so long chains with the same start still differ.
    if (name.size() > 200) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string>{}(joinedNames));
        name = name.substr(0, 180) + hash;
    }
    return name + (vertex ? ".vert" : ".frag");
}

void moShaderDump::write(const std::string& name, const std::string& source) {
    // The same chain links into the same source: once is enough.
    if (!error_.empty() || !written_.insert(name).second)
        return;
    const std::string path = (fs::path(folder_) / name).string();
    moOutputFile file;
    std::string reason;
    // A short fwrite leaves `reason` empty, hence the fallback text below.
    if (!file.open(path, reason) ||
        std::fwrite(source.data(), 1, source.size(), file.file()) != source.size() ||
        !file.commit(reason)) {
        file.discard();
        error_ = path + ": " + (reason.empty() ? "cannot write" : reason);
    }
}

/*
 * Chooses an engine material for a scene-file mesh and checks the texture paths the file asks for.
 * createMaterial passes each written path through checkedFile, which relies on moIsSafeTexturePath
 * and falls back to a file of the same base name in two known folders. Words in the material name
 * then pick the class, and the result is stored in materialManager, so later meshes with that name
 * share it. New parallax materials are also listed in parallaxMaterials.
 */
#include "import/moFbxMaterials.h"

#include "core/moDebugLog.h"
#include "core/moResourceManagers.h"
#include "import/moFbxFile.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialMicroscopy.h"
#include "render/moMaterialNo.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

// An entry is added only when a material is created, so a material shared by several meshes is not
// listed again for each of them.
std::vector<moAMaterial*> parallaxMaterials;

namespace {

constexpr const char* noNormalMap = "media/textures/noNormalMap.jpg";

// The file to load for a texture as written in a scene file: the path when
// it is safe; for an absolute or escaping one (as tools on Windows write
// them: drive letters, backslashes, "..\\"), the file of the same base name
// next to the scene file or in media/textures/; otherwise empty, with one
// line saying why.
std::string checkedFile(const std::string& written, const std::string& sceneFolder) {
    if (written.empty())
        return written;
    std::string file = written;
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string reason;
    if (moIsSafeTexturePath(file, reason))
        return file;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "C:\\art\\wood.jpg" gives wood.jpg, looked for beside the scene file first and then in
    // media/textures/.
    const std::string base = file.substr(file.find_last_of('/') + 1);
    std::string ignored;
    if (!base.empty() && base != ".." && moIsSafeTexturePath(base, ignored)) {
        for (const std::filesystem::path& folder :
             {std::filesystem::path(sceneFolder), std::filesystem::path("media/textures")}) {
            const std::filesystem::path candidate = folder / base;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error))
                return candidate.string();
        }
    }
    std::fprintf(stderr,
                 "morrowlight: texture \"%s\" refused: %s, and no %s beside the scene file or in "
                 "media/textures/\n",
                 written.c_str(), reason.c_str(), base.empty() ? "file" : base.c_str());
    return {};
}

// The cast expects the manager to hand back an M; createMaterial calls this only after finding no
// material of that name.
template <typename M> M* stored(const std::string& name, M* material) {
    return static_cast<M*>(materialManager.__newManagedObject(name, material));
}

} // namespace

// Judges the text alone and never touches the disk. The path must not be empty, because its first
// character is read; checkedFile tests for that before both of its calls.
bool moIsSafeTexturePath(const std::string& path, std::string& reason) {
    if (path.size() > 1024) {
        reason = "path longer than 1024 characters";
        return false;
    }
    for (const char c : path) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
        // otherwise be negative and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            reason = "control character in path";
            return false;
        }
    }
    // Backslashes separate folders too, and a drive letter makes a path
    // absolute, whatever system wrote it.
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const bool drive = slashed.size() >= 2 && slashed[1] == ':' &&
                       std::isalpha(static_cast<unsigned char>(slashed[0]));
    const std::filesystem::path p(slashed);
    if (p.is_absolute() || slashed.front() == '/' || drive) {
        reason = "absolute path";
        return false;
    }
    for (const auto& part : p) {
        // Whole path parts are compared, so "a..b.png" passes, while "a/../b.png" is refused
        // although it would stay inside.
        if (part == "..") {
            reason = "path leaves the media folder";
            return false;
        }
    }
    return true;
}

moAMaterial* createMaterial(const moFbxMesh& mesh) {
    const std::string diffuse = checkedFile(mesh.diffuseFile, mesh.sceneFolder);
    std::string normalMap = checkedFile(mesh.bumpFile, mesh.sceneFolder);
    if (normalMap.empty())
        normalMap = noNormalMap;
    const std::string heightMap = checkedFile(mesh.transparentFile, mesh.sceneFolder);
    const std::string& name = mesh.materialName;
    const bool hasDiffuse = !diffuse.empty();

    // The order matters because the last word found wins: "parallaxspecial" contains "parallax"
    // and "normalmicroscope" contains "microscope", so each longer word must come after the
    // shorter one. The match is case-sensitive.
    const char* words[] = {"microscope", "parallax", "parallaxspecial", "marble",
                           "normalmicroscope"};
    std::string category;
    for (const char* word : words) {
        if (name.find(word) != std::string::npos)
            category = word;
    }
    if (mesh.hasMaterial) {
        // The name alone decides: a mesh with other textures but the same material name still gets
        // the first material.
        if (moAMaterial* existing = materialManager.getManagedObject(name))
            return existing;
        // Marble needs no texture, "parallax" needs a diffuse and a height map, and the rest need
        // a diffuse map. A material short of these ends as NoMaterial below.
        const bool usable = category.empty()         ? hasDiffuse
                            : category == "parallax" ? hasDiffuse && !heightMap.empty()
                            : category == "marble"   ? true
                                                     : hasDiffuse;
        if (usable) {
            if (category.empty()) {
                auto* m = stored(name, new moMaterialTexture());
                m->setTexture(diffuse);
                return m;
            }
            if (category == "microscope") {
                auto* m = stored(name, new moMaterialMicroscopy());
                m->setTexture(diffuse);
                return m;
            }
            if (category == "parallax" || category == "parallaxspecial") {
                auto* m = stored(name, new moMaterialParallax());
                m->setDiffuseMap(diffuse);
                m->setNormalMap(normalMap);
                if (category == "parallax") {
                    m->setHeightMap(heightMap);
                } else {
                    // "parallaxspecial" takes its height from a target made here instead of a
                    // file, which is why it is usable without a height map.
                    m->createHeightTarget();
                    m->setHeightFromFile(false);
                }
                parallaxMaterials.push_back(m);
                return m;
            }
            if (category == "marble")
                return stored(name, new moMaterialMarble());
            auto* m = stored(name, new moMaterialNormalMicroscopy());
            m->setTexture(diffuse);
            m->setNormalMap(normalMap);
            return m;
        }
    }
    // Reached when the mesh has no material of its own or a texture its category needs is absent.
    return materialManager.__newManagedObject("NoMaterial", new moMaterialNo());
}

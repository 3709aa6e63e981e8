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

#include <cstdio>
#include <filesystem>

std::vector<moAMaterial*> parallaxMaterials;

namespace {

constexpr const char* noNormalMap = "media/textures/noNormalMap.jpg";

// The file as written, or empty (with a message) when it must not be opened.
std::string checkedFile(const std::string& file) {
    if (file.empty())
        return file;
    std::string reason;
    if (moIsSafeTexturePath(file, reason))
        return file;
    std::fprintf(stderr, "morrowlight: texture \"%s\" refused: %s\n", file.c_str(), reason.c_str());
    return {};
}

template <typename M> M* stored(const std::string& name, M* material) {
    return static_cast<M*>(materialManager.__newManagedObject(name, material));
}

} // namespace

bool moIsSafeTexturePath(const std::string& path, std::string& reason) {
    if (path.size() > 1024) {
        reason = "path longer than 1024 characters";
        return false;
    }
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            reason = "control character in path";
            return false;
        }
    }
    const std::filesystem::path p(path);
    if (p.is_absolute() || path.front() == '/' || path.front() == '\\') {
        reason = "absolute path";
        return false;
    }
    for (const auto& part : p) {
        if (part == "..") {
            reason = "path leaves the media folder";
            return false;
        }
    }
    return true;
}

moAMaterial* createMaterial(const moFbxMesh& mesh) {
    const std::string diffuse = checkedFile(mesh.diffuseFile);
    std::string normalMap = checkedFile(mesh.bumpFile);
    if (normalMap.empty())
        normalMap = noNormalMap;
    const std::string heightMap = checkedFile(mesh.transparentFile);
    const std::string& name = mesh.materialName;
    const bool hasDiffuse = !diffuse.empty();

    const char* words[] = {"microscope", "parallax", "parallaxspecial", "marble",
                           "normalmicroscope"};
    std::string category;
    for (const char* word : words) {
        if (name.find(word) != std::string::npos)
            category = word;
    }
    if (mesh.hasMaterial) {
        if (moAMaterial* existing = materialManager.getManagedObject(name))
            return existing;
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
    return materialManager.__newManagedObject("NoMaterial", new moMaterialNo());
}

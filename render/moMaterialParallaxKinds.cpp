#include "render/moMaterialParallaxKinds.h"

#include "core/moType.h"
#include "render/moAMaterial.h"

#include <string_view>

bool moWritesItsOwnDepth(const moAMaterial* material) {
    // By registered name and kind: these classes join the program with their
    // own issue; until then no material is one of them.
    for (const moType* t = material->getType(); t != nullptr; t = t->getParent()) {
        if (t->name() == "moMaterialParallax" || t->name() == "moMaterialVolume")
            return true;
    }
    return false;
}

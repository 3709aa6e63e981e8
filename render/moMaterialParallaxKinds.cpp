/*
 * Answers by testing the material against two kinds; matching either one is enough.
 */
#include "render/moMaterialParallaxKinds.h"

#include "render/moMaterialParallax.h"
#include "render/moMaterialVolume.h"

bool moWritesItsOwnDepth(const moAMaterial* material) {
    return moIsKindOf<moMaterialParallax>(material) || moIsKindOf<moMaterialVolume>(material);
}

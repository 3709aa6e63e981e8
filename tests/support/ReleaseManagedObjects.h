#pragma once

#include "core/moResourceManagers.h"
#include "geometry/moVolume.h"
#include "import/moFbxMaterials.h"
#include "render/moShaderFactory.h"

// Gives back what a test or benchmark left in the process-wide stores (the
// program does this at shutdown): linked shaders, imported parallax
// materials and every managed object, dependants first.
inline void releaseManagedObjects() {
    parallaxMaterials.clear();
    volumeMaterials.clear();
    moShaderFactory::getInstance()->releaseAll();
    nodeManager.cleanUpMemory();
    lightManager.cleanUpMemory();
    transformationManager.cleanUpMemory();
    animationCurveManager.cleanUpMemory();
    meshManager.cleanUpMemory();
    materialManager.cleanUpMemory();
    cubeMapManager.cleanUpMemory();
    textureManager.cleanUpMemory();
    sceneManager.cleanUpMemory();
}

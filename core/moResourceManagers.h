#pragma once

#include "core/moResourceManager.h"

class moLight;
class moSpline;
class moAnimationCurve;
class moCubeMapTexture;
class moMesh;
class moNode;
class moScene;
class moTexture;
class moAMaterial;
class moATransformation;

// The ten process-wide stores. Their listeners register during static
// initialisation in this order, so on EV_SHUTDOWN lights are cleaned up first
// and transformations last.
extern moResourceManager<moLight> lightManager;
extern moResourceManager<moSpline> splineManager;
extern moResourceManager<moAnimationCurve> animationCurveManager;
extern moResourceManager<moCubeMapTexture> cubeMapManager;
extern moResourceManager<moMesh> meshManager;
extern moResourceManager<moNode> nodeManager;
extern moResourceManager<moScene> sceneManager;
extern moResourceManager<moTexture> textureManager;
extern moResourceManager<moAMaterial> materialManager;
extern moResourceManager<moATransformation> transformationManager;

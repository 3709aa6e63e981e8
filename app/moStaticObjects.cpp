// The program's long-lived objects that exist before main, defined in one
// translation unit so that they are constructed in this order (and destroyed in
// the reverse order). The order of the listeners fixes the order in which the
// stores are emptied on EV_SHUTDOWN.

#include "audio/moFmodManager.h"
#include "core/moResourceManagers.h"
#include "input/moControllerInput.h"
#include "render/moShaderFactory.h"

// (the global lists of parallax and volume materials come first)
moResourceManager<moLight> lightManager; // creates the manager singleton
moFmodManager fmodManager;               // the sound manager
moResourceManager<moSpline> splineManager;
moResourceManager<moAnimationCurve> animationCurveManager;
// (the type registry is built on first use, before any engine object)
moControllerInput controllerInput;
moResourceManager<moCubeMapTexture> cubeMapManager;
moResourceManager<moMesh> meshManager;
moResourceManager<moNode> nodeManager;
moResourceManager<moScene> sceneManager;
moShaderFactory shaderFactory; // listens from here on
moResourceManager<moTexture> textureManager;
moResourceManager<moAMaterial> materialManager;
moResourceManager<moATransformation> transformationManager;

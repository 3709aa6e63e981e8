// The demo's screen-effect chain: the flow fluid, the normal-depth pass with
// ambient occlusion and dirt, the end screen, and the switches that put
// motion blur and the end effect into the chain.
#include "demo/moDemoScene.h"

#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "geometry/moVolume.h"
#include "import/moFbxMaterials.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moASchema.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moScene.h"

namespace {

moTexture* loadedTexture(const char* path) {
    moTexture* texture = textureManager.manageNew<moTexture>();
    texture->loadFromFile(path);
    return texture;
}

// An ink texture of a fluid. The floor samples its ink with mipmaps (built
// from the ink when it is next sampled); the end effect reads its ink at its
// own size, so that one has a single level.
moTexture* fluidTarget(int width, int height, bool mipmapped) {
    moTexture* texture = textureManager.manageNew<moTexture>();
    texture->create(width, height, mipmapped ? 0 : 1,
                    mipmapped ? D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP
                              : D3DUSAGE_RENDERTARGET,
                    D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    return texture;
}

moDeviceSurface* surfaceOf(moTexture* texture) {
    return texture != nullptr ? texture->getSurface() : nullptr;
}

moDeviceBaseTexture* imageOf(moTexture* texture) {
    return texture != nullptr ? texture->getTexture() : nullptr;
}

// A pass-level-0 schema of the demo's own, drawn with the scene camera's view.
void setupOwnPass(moSingleMaterialSchema& pass, moAMaterial* material, moASchema* mainSchema) {
    pass.setPassLevel(0);
    if (mainSchema != nullptr) {
        pass.setCamera(mainSchema->getCamera());
        pass.setCulling(mainSchema->getCulling());
    }
    pass.setMaterial(material);
}

} // namespace

void moDemoScene::setupFlowFluid() {
    if (auto* floor = dynamic_cast<moARenderableNode*>(requireNode("stroemungsboden")))
        floorMaterial = floor->getMaterial();
    fluidTextures[0] = loadedTexture("./media/textures/darkGrey.jpg");
    fluidTextures[1] = fluidTarget(512, 512, true);
    fluidTextures[2] = fluidTarget(512, 512, true);
    fluid.setGridSize(128, 128);
    fluid.setInkTextures(fluidTextures[0], fluidTextures[1], fluidTextures[2]);
    // The demo's splat size, as the end fluid has it: without it the fluid's
    // default (1e-4) makes each splat about one cell wide and the ink floor
    // stays nearly black.
    fluid.setImpulseRadius(0.005f);
}

void moDemoScene::setupScreenEffects() {
    moScene* scene = moScene::getCurrentScene();
    moDevice* device = moActiveDevice();
    if (scene == nullptr || device == nullptr)
        return;
    moASchema* mainSchema = sceneSchema();

    // The normal-depth pass is queued right after the scene's own schema
    // every frame. Render commands queued later run earlier, so it draws
    // before the main pass, whose parallax and volume materials then write
    // their depth into its image. Queued before the main schema (right after
    // this command), it drew after the main pass and its clear wiped those
    // depths: the floors and walls read the sky's depth behind them, and
    // ambient occlusion on them was noise.
    setupOwnPass(normalDepthSchema, &normalDepthMaterial, mainSchema);
    normalDepthSchema.setRenderTarget(normalDepthMaterial.getTargetSurface(), true);
    normalDepthSchema.setClearColor(0x005a0000u);
    scene->getUpdateQueue()->addCommandAfter(
        &normalDepthSchema, mainSchema != nullptr ? static_cast<moACommand*>(mainSchema) : this,
        false);

    // Parallax and volume materials, which that pass skips, write their own
    // normal and depth as a second target while they draw.
    for (moAMaterial* material : parallaxMaterials)
        if (auto* parallax = dynamic_cast<moMaterialParallax*>(material))
            parallax->setSecondTarget(normalDepthMaterial.getTargetSurface());
    for (moMaterialVolume* material : volumeMaterials)
        material->setSecondTarget(normalDepthMaterial.getTargetSurface());

    moTexture* sceneTarget = createRenderTarget(D3DFMT_A8R8G8B8);
    ssaoTarget = createRenderTarget(D3DFMT_A8R8G8B8);
    if (backBuffer == nullptr)
        device->GetRenderTarget(0, &backBuffer);

    if (mainSchema != nullptr) {
        mainSchema->setRenderTarget(surfaceOf(sceneTarget), false);
        mainSchema->setUseStencil(true);
        mainSchema->setClearColor(0x0000005au);
    }

    // scene -> S -> ambient occlusion -> ssaoTarget -> dirt -> back buffer
    ssao.setTarget(surfaceOf(ssaoTarget), false);
    ssao.setSourceTexture(imageOf(sceneTarget));
    ssao.setNormalDepthTexture(normalDepthMaterial.getTarget());
    ssao.setPriority(10);
    scene->addPostEffectCommand(&ssao, false);
    dirt.setTarget(backBuffer, false);
    dirt.setSourceTexture(imageOf(ssaoTarget));
    dirt.setPriority(20);
    scene->addPostEffectCommand(&dirt, false);
}

void moDemoScene::setupEndScreen() {
    endTextures[0] = loadedTexture("./media/textures/white.jpg");
    endTextures[1] = fluidTarget(1024, 768, false);
    endTextures[2] = fluidTarget(1024, 768, false);
    endFluid.setGridSize(128, 128);
    endFluid.setInkTextures(endTextures[0], endTextures[1], endTextures[2]);
    endFluid.setImpulseRadius(0.005f);
    endTextures[3] = loadedTexture("./media/textures/endScreen.jpg");
    endEffect.setEndTexture(endTextures[3]);
    endEffect.setDisTexture(endTextures[0]);
    endFluid.clearFields();
}

void moDemoScene::enableMotionBlur() {
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr || motionBlurOn)
        return;
    setupOwnPass(motionSchema, &depthMotionMaterial, sceneSchema());
    motionSchema.setRenderTarget(depthMotionMaterial.getVelocitySurface(), true);
    scene->getUpdateQueue()->addCommandAfter(&motionSchema, this, false);

    motionBlur.setMaterial(&depthMotionMaterial);
    motionBlur.setPriority(10);
    if (!motionBlurWired_) {
        // ... -> ambient occlusion -> M -> motion blur -> (what ssao drew into)
        moTexture* blurSource = createRenderTarget(D3DFMT_A8R8G8B8);
        motionBlur.setTarget(ssao.getTarget(), false);
        motionBlur.setSourceTexture(imageOf(blurSource));
        ssao.setTarget(surfaceOf(blurSource), false);
        scene->addPostEffectCommand(&motionBlur, false);
        motionBlurWired_ = true;
    }
    motionBlurOn = true;
}

void moDemoScene::disableMotionBlur() {
    // The pass runs once more and then leaves the update queue; the blur
    // effect stays in the chain.
    if (motionBlurOn) {
        motionSchema.setSkipRequeue();
        // Once that last velocity image is drawn, the blur should see no
        // motion rather than that frame's for the rest of the demo.
        velocityClearRun_ = ordinaryRuns_ + 1;
    }
    motionBlurOn = false;
}

void moDemoScene::enableEndEffect() {
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return;
    endFluid.start(false);
    if (endTarget == nullptr) {
        // ... -> motion blur -> endTarget -> end effect -> (what the blur drew into)
        endTarget = createRenderTarget(D3DFMT_A8R8G8B8);
        endEffect.setTarget(motionBlur.getTarget(), false);
        motionBlur.setTarget(surfaceOf(endTarget), false);
        endEffect.setSourceTexture(imageOf(endTarget));
        endEffect.setPriority(18);
        scene->addPostEffectCommand(&endEffect, false);
    }
    endImpulseCount = 0;
    endEffect.setDisTexture(endFluid.getPressureTexture());
    endEffect.setInkTexture(endFluid.getInkTexture());
}

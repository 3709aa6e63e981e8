/*
 * Draws two textured quads into the surface behind a wall's height map. The initialise event loads
 * the textures and follows the chain from node to material to height map to surface. Each run
 * draws only if that chain gave a target, but advances the time in either case.
 */
#include "behaviour/moSchattenlauf.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "math/moMatrix.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialParallax.h"
#include "render/moOverlayPass.h"
#include "render/moShaderFactory.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moScene.h"

moSchattenlauf::moSchattenlauf() {
    moManager::getInstance()->addManager(this);
}

moSchattenlauf::~moSchattenlauf() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
    // The matrix is the only object deleted here; the textures were handed to the texture manager.
    delete transform_;
}

void moSchattenlauf::handleEvent(moManagerEvent* event) {
    // The matrix also marks the setup as done, so a later event does not search again, even if the
    // wall was not found. The scene must already hold the wall when the first event arrives.
    if (event->getEventId() != EV_INITIALIZE || transform_ != nullptr)
        return;
    transform_ = new moMatrix();
    noise_ = textureManager.manageObject(new moTexture());
    noise_->loadFromFile("media/textures/noisedark512x512.jpg");
    title_ = textureManager.manageObject(new moTexture());
    title_->loadFromFile("media/textures/schattenlauf.png");
    shaders_.link("stdScreenQuadParallaxVS", "moVSParallaxRT", "psParallaxRT", "moPSParallaxRT");
    moScene* scene = moScene::getCurrentScene();
    wall_ = scene != nullptr ? scene->findNode("parallaxwand") : nullptr;
    // Leaves the target null and the quads unbuilt; the target check in execute keeps those null
    // quads from being drawn.
    if (wall_ == nullptr)
        return;
    // The kind check comes first because static_cast does not verify the type itself.
    if (moIsKindOf<moARenderableNode>(wall_))
        wallMaterial_ = static_cast<moARenderableNode*>(wall_)->getMaterial();
    // The wall's material is a parallax material with a drawn height map.
    if (moIsKindOf<moMaterialParallax>(wallMaterial_)) {
        moTexture* height = static_cast<moMaterialParallax*>(wallMaterial_)->getHeightMap();
        if (height != nullptr)
            target_ = height->getSurface();
    }
    static constexpr float noiseCoordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each u and v is one minus the noise quad's value at the same corner, which turns the title
    // image by 180 degrees against the noise.
    static constexpr float titleCoordinates[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    noiseQuad_ = moCreateOverlayQuad(noiseCoordinates);
    titleQuad_ = moCreateOverlayQuad(titleCoordinates);
    // Set as soon as the wall exists, even if its material gave no surface, so this flag does not
    // tell whether anything will be drawn.
    initialised_ = true;
}

void moSchattenlauf::execute() {
    moDevice* device = moActiveDevice();
    if (target_ != nullptr && device != nullptr) {
        moHeightMapPass pass;
        pass.begin(device, shaders_, target_, keepRunning);
        pass.setTexture(device, noise_->getTexture());
        transform_->setIdentity();
        if (shaders_.vertexConstants != nullptr)
            shaders_.vertexConstants->SetMatrix("transMat", &transform_->matrix);
        noiseQuad_->draw();
        pass.setTexture(device, title_->getTexture());
        transform_->setIdentity();
        // The shift is -2 at 0 s, -1 at 5 s, 0 at 10 s and 2 at 20 s. Clip space is 2 wide, so a
        // shift of 2 moves a full-size quad just out of view.
        transform_->translate(0.2f * time_ - 2.0f, 0.0f, 0.0f);
        if (shaders_.vertexConstants != nullptr)
            shaders_.vertexConstants->SetMatrix("transMat", &transform_->matrix);
        titleQuad_->draw();
        pass.end(device);
    }
    time_ += frameTime;
    if (keepRunning)
        moScene::getCurrentScene()->addUpdateCommand(this, true);
}

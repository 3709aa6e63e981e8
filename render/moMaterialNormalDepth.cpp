/*
 * Draws the node list into a one-channel float image, with this material standing in for the
 * nodes' own. The images are made on EV_INITIALIZE: screen-sized by default, or of the size given
 * to setSize(), with a depth buffer to match. render() binds that depth buffer itself, but the
 * colour target from getTargetSurface() has to be bound by the caller.
 */
#include "render/moMaterialNormalDepth.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/moASchema.h"
#include "render/moMaterialParallaxKinds.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

// Has to come before EV_INITIALIZE, which reads the size once; a later call resizes nothing.
void moMaterialNormalDepth::setSize(int width, int height) {
    customSize_ = true;
    width_ = width;
    height_ = height;
}

moDeviceSurface* moMaterialNormalDepth::getTargetSurface() const {
    return target_ != nullptr ? target_->getSurface() : nullptr;
}

void moMaterialNormalDepth::handleEvent(moManagerEvent* event) {
    moAMaterial::handleEvent(event);
    if (event->getEventId() != EV_INITIALIZE)
        return;
    debugLog("moMaterialNormalDepth::EV_INITIALIZE");
    if (!customSize_) {
        target_ = createRenderTarget(D3DFMT_R32F);
        return;
    }
    target_ = textureManager.manageObject(new moTexture());
    // One level, as the screen-sized target: the light samples it without a
    // mip filter.
    target_->create(width_, height_, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    depthBuffer_ = textureManager.manageObject(new moTexture());
    depthBuffer_->create(width_, height_, 0, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT);
}

void moMaterialNormalDepth::render() {
    if (getNodeList() == nullptr) {
        debugLog(noNodeListMessage());
        return;
    }
    moDevice* device = moActiveDevice();
    moDeviceSurface* keptDepth = nullptr;
    if (customSize_ && device != nullptr && depthBuffer_ != nullptr &&
        depthBuffer_->getSurface() != nullptr) {
        // Direct3D 9 wants a depth buffer no smaller than the target: a 2048 x 2048 image does not
        // fit a 1280 x 720 buffer. The surface bound so far is kept for restoring.
        device->GetDepthStencilSurface(&keptDepth);
        device->SetDepthStencilSurface(depthBuffer_->getSurface());
        // Only depth is cleared, to 1.0, the far end; clearing the colour image is left to the
        // caller.
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    // The current scene, its schema and that schema's camera must exist by now.
    moCamera* camera = moScene::getCurrentScene()->getSchema()->getCamera();
    const float invFarMinusNear = halfInverseDepthRange(camera);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *getNodeList()) {
        moAMaterial* own = node->getMaterial();
        // Tested before setMaterial(), so a skipped node keeps its material untouched.
        if (own != nullptr && moWritesItsOwnDepth(own))
            continue;
        node->setMaterial(this);
        applyShaders(node);
        if (moConstantTable* vs = getCurrentVertexConstants()) {
            vs->SetFloat("invFarMinusNear", invFarMinusNear);
            dx::Matrix worldViewProjection;
            dx::matrixMultiply(&worldViewProjection, &node->getWorldMatrix()->matrix,
                               &viewProjection);
            vs->SetMatrix("worldViewProjMat", &worldViewProjection);
        }
        node->render();
        if (own != nullptr)
            node->setMaterial(own);
    }
    if (keptDepth != nullptr) {
        device->SetDepthStencilSurface(keptDepth);
        // GetDepthStencilSurface() added a reference, which is given back once the surface is
        // bound again.
        keptDepth->Release();
    }
}

/*
 * Draws a node list with the matrices of this frame and the last, from which the shaders get
 * velocities. Two float images are made on EV_INITIALIZE and trade places on EV_FRAME_END, so one
 * is current while the other keeps the frame before. render() binds no target: the caller has to
 * bind the surface from getVelocitySurface() first, and fetch it anew each frame because it
 * alternates.
 */
#include "render/moMaterialDepthMotion.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moATransformation.h"
#include "scene/moCamera.h"

moDeviceSurface* moMaterialDepthMotion::getVelocitySurface() const {
    return current_ != nullptr ? current_->getSurface() : nullptr;
}

void moMaterialDepthMotion::handleEvent(moManagerEvent* event) {
    moAMaterial::handleEvent(event);
    if (event->getEventId() == EV_INITIALIZE) {
        debugLog("moMaterialDepthMotion::EV_INITIALIZE");
        moDevice* device = moActiveDevice();
        // The blur reads only the velocity (x, y) of a texel, at its own
        // level with no mip filter: two floats and one level hold all of it
        // (half the bytes of four floats, and no mipmaps to build).
        for (moTexture** slot : {&velocityA_, &velocityB_}) {
            *slot = textureManager.manageObject(new moTexture());
            moDeviceTexture* texture = nullptr;
            // On failure, or without a device, the moTexture exists but has received no device
            // texture, so a non-null current_ does not prove there is an image.
            if (device != nullptr &&
                SUCCEEDED(device->CreateTexture(screenWidth, screenHeight, 1, D3DUSAGE_RENDERTARGET,
                                                D3DFMT_G32R32F, D3DPOOL_DEFAULT, &texture)))
                (*slot)->setTexture(texture);
        }
        current_ = velocityA_;
        previous_ = velocityB_;
    } else if (event->getEventId() == EV_FRAME_END && current_ != nullptr) {
        // If A was current, B becomes current and A previous; the next frame end turns that round.
        const bool wasA = current_ == velocityA_;
        current_ = wasA ? velocityB_ : velocityA_;
        previous_ = wasA ? velocityA_ : velocityB_;
    }
}

void moMaterialDepthMotion::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    dx::Matrix previousViewProjection;
    // Last frame's camera matrix is joined with this frame's projection, so a change of the
    // projection alone, such as a zoom, adds no velocity.
    dx::matrixMultiply(&previousViewProjection,
                       &camera->getTransformation()->getPreviousMatrix()->matrix,
                       &camera->getProjectionMatrix()->matrix);
    // Worked out in double and rounded to float at the end; near 1 and far 101 give 0.01. The two
    // planes must differ.
    const float invFarMinusNear =
        static_cast<float>(1.0 / (static_cast<double>(camera->getFar()) - camera->getNear()));
    for (moARenderableNode* node : *getNodeList()) {
        // A material the node already has is remembered and put back straight after the draw, so
        // later passes find it.
        moAMaterial* own = node->getMaterial();
        node->setMaterial(this);
        applyShaders(node);
        if (moConstantTable* vs = getCurrentVertexConstants()) {
            vs->SetFloat("invFarMinusNear", invFarMinusNear);
            const dx::Matrix& world = node->getWorldMatrix()->matrix;
            dx::Matrix worldViewProjection, previousWorldViewProjection;
            dx::matrixMultiply(&worldViewProjection, &world, &viewProjection);
            dx::matrixMultiply(&previousWorldViewProjection,
                               &node->getTransformation()->getPreviousMatrix()->matrix,
                               &previousViewProjection);
            vs->SetMatrix("worldMat", &world);
            vs->SetMatrix("worldViewProjMat", &worldViewProjection);
            vs->SetMatrix("prevWorldViewProjMat", &previousWorldViewProjection);
        }
        node->render();
        if (own != nullptr)
            node->setMaterial(own);
    }
}

/*
 * Supplies the view and projection for a pass and holds the nodes found visible. setup combines
 * the two matrices and resets device state, and the manager's frame-end event empties the list.
 */
#include "scene/moCamera.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "render/device/moDevice.h"
#include "scene/moATransformation.h"

void moCmdSetupCamera::execute() { target_->setup(); }

moCamera::moCamera() {
    // Computed once from the default values; later changes to fieldOfView or aspectRatio need a
    // new matrix through setProjectionMatrix.
    dx::matrixPerspectiveFovLH(&projection_.matrix, fieldOfView, aspectRatio, near_, far_);
    viewProjection_.setIdentity();
    visibleNodes.reserve(64);
    moManager::getInstance()->addManager(this);
}

moCamera::~moCamera() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

moMatrix* moCamera::getViewMatrix() { return getTransformation()->getWorldToNodeMatrix(); }

void moCamera::setup() {
    moDevice* device = moActiveDevice();
    if (device != nullptr) {
        dx::Matrix identity;
        dx::matrixIdentity(&identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetTransform(D3DTS_WORLD, &identity);
    }
    // The only place the product is refreshed, so setup has to follow any change of view or
    // projection. It runs even without a device.
    dx::matrixMultiply(&viewProjection_.matrix, &getViewMatrix()->matrix, &projection_.matrix);
    material_.Diffuse.r = material_.Diffuse.g = material_.Diffuse.b = 1.0f;
    if (device != nullptr) {
        device->SetMaterial(&material_);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
}

void moCamera::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_FRAME_END)
        visibleNodes.clear();
}

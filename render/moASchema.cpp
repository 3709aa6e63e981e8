/*
 * Runs a render pass in two phases that share the batches. In the update phase beginUpdate makes
 * this the current schema and runs the culling, queueMaterial opens batches, and endUpdate queues
 * the render command. In the render phase executeQueue binds and clears the target, draws each
 * batch through its material, restores the target and empties the batches. The batches own the
 * node lists; materials only borrow them.
 */
#include "render/moASchema.h"

#include "core/moFrameProfile.h"

#include "core/moCommandQueue.h"
#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "geometry/moMesh.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/moAMaterial.h"
#include "render/moScreenQuads.h"
#include "scene/moAFrustumCulling.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <algorithm>

void moCmdExecuteSchemaQueue::execute() {
    owner_->executeQueue();
}

moASchema::moASchema() = default;

moASchema::~moASchema() {
    // Only the depth-stencil surface made by beginTarget belongs to the schema; the render target
    // is borrowed and not released.
    if (depthStencil_ != nullptr)
        depthStencil_->Release();
}

// This and setCulling both pass the camera on, so the two can be set in either order.
void moASchema::setCamera(moCamera* camera) {
    camera_ = camera;
    if (culling_ != nullptr)
        culling_->setCamera(camera_);
}

void moASchema::setCulling(moAFrustumCulling* culling) {
    culling_ = culling;
    if (culling_ != nullptr)
        culling_->setCamera(camera_);
}

void moASchema::setRenderTarget(moDeviceSurface* surface, bool saveTarget) {
    target_ = surface;
    saveTarget_ = saveTarget;
}

// Follows the owners upwards, so a chain of shared exclusions must not lead back to its start.
bool moASchema::isExcluded(const moNode* node) const {
    return std::find(excluded_.begin(), excluded_.end(), node) != excluded_.end() ||
           (exclusionOwner_ != nullptr && exclusionOwner_->isExcluded(node));
}

void moASchema::queueMaterial(moAMaterial* material) {
    // Each batch has its own allocation, so the address of its node list, which the material
    // keeps, stays valid while the vector grows.
    auto batch = std::make_unique<moSchemaBatch>();
    batch->material = material;
    material->queued = true;
    material->setNodeList(&batch->nodes);
    batches_.push_back(std::move(batch));
}

// Prefers the schema's own queue, then the current scene's. With neither, the command is dropped.
void moASchema::queueCommand(moACommand* command) {
    if (queue_ != nullptr)
        queue_->addCommand(command, false);
    else if (moScene* scene = moScene::getCurrentScene())
        scene->addRenderCommand(command, false);
}

void moASchema::beginUpdate(const char* levelMessage) {
    // -1 is the level of a pass that was never given one. The message is all that happens; the
    // update goes on.
    if (passLevel_ == -1)
        debugLog(levelMessage);
    moScene* scene = moScene::getCurrentScene();
    scene->setSchema(this);
    if (culling_ != nullptr) {
        // Set again for each update because a culling object can be shared between passes and may
        // still hold another pass's camera.
        culling_->setCamera(camera_);
        culling_->execute();
    }
}

void moASchema::endUpdate() {
    // The queue gets a pointer to a member of this schema, so the schema must live until the
    // command has run.
    queueCommand(&executeCommand_);
    for (const auto& batch : batches_) {
        // Frees the material for another pass in the same frame, which gives it a list of its own.
        // drawBatches attaches this batch's list again.
        batch->material->queued = false;
        batch->material->setNodeList(nullptr);
    }
}

void moASchema::beginTarget(bool withStencil) {
    moDevice* device = moActiveDevice();
    if (device == nullptr)
        return;
    // Made once at screen size, then reused by later passes until the destructor releases it.
    if (withStencil && depthStencil_ == nullptr)
        device->CreateDepthStencilSurface(screenWidth, screenHeight, D3DFMT_D24S8, 0, 0, true,
                                          &depthStencil_);
    // Has to come before the new surfaces are bound. Both calls take references that endTarget
    // gives back.
    if (saveTarget_) {
        device->GetRenderTarget(0, &savedTarget_);
        if (withStencil)
            device->GetDepthStencilSurface(&savedDepthStencil_);
    }
    if (target_ != nullptr)
        device->SetRenderTarget(0, target_);
    if (withStencil && depthStencil_ != nullptr)
        device->SetDepthStencilSurface(depthStencil_);
    device->Clear(0, nullptr,
                  D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (withStencil ? D3DCLEAR_STENCIL : 0u),
                  clearColor_, 1.0f, 0);
    if (!withStencil)
        return;
    // The stencil mask: the letterbox band becomes 1.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // The clear left the stencil at 0, so one quad raises the covered pixels from 0 to 1, and the
    // rest stay 0.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(D3DFVF_XYZ);
    // Only the stencil: the band keeps the clear colour where the pass draws nothing.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    moScreenQuads::letterbox()->draw();
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // Keeps the materials' own draws from changing the mask.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // Reference 0, not equal: only inside the band, where the mask raised it.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
}

void moASchema::endTarget(bool withStencil) {
    moDevice* device = moActiveDevice();
    if (device == nullptr)
        return;
    if (saveTarget_) {
        if (savedTarget_ != nullptr) {
            device->SetRenderTarget(0, savedTarget_);
            savedTarget_->Release();
            savedTarget_ = nullptr;
        }
        if (withStencil && savedDepthStencil_ != nullptr) {
            device->SetDepthStencilSurface(savedDepthStencil_);
            savedDepthStencil_->Release();
            savedDepthStencil_ = nullptr;
        }
    }
    // Ends the masking, so that later passes are not cut to the band.
    if (withStencil) {
        device->SetRenderState(D3DRS_STENCILENABLE, 0);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    }
}

void moASchema::drawBatches() {
    // Comes before the view-projection matrix is read for culling and drawing.
    if (camera_ != nullptr)
        camera_->setup();
    for (const auto& batch : batches_) {
        if (culling_ != nullptr && camera_ != nullptr)
            culling_->keepVisible(batch->nodes, camera_->getViewProjectionMatrix()->matrix);
        batch->material->setNodeList(&batch->nodes);
        batch->material->execute();
        batch->material->setNodeList(nullptr);
    }
    // The next update starts with no batches, and a second run without an update draws no nodes.
    batches_.clear();
}

void moASchema::executeQueue() {
    const moFrameProfile::Scope section(*this);
    // Other schemas may have become current since the update phase, and materials take their
    // camera from the current one.
    moScene::getCurrentScene()->setSchema(this);
    beginTarget(useStencil_);
    drawBatches();
    endTarget(useStencil_);
}

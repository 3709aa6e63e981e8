/*
 * Draws a volume in two passes over the same node list. execute() first renders the back faces
 * into a texture of its own, then puts the earlier targets back and calls render(), which samples
 * that texture together with the density and the transfer table. The back faces must be finished
 * before render() runs, since it binds them as an input. The shaders of the first pass are linked
 * once, on the first execute(). Depth, culling and blending end at fixed values, not at those
 * found on entry.
 */
#include "render/moMaterialVolume.h"

#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/moASchema.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <cmath>

moMaterialVolume::moMaterialVolume() {
    backFaces_ = textureManager.manageObject(new moTexture());
    // Without a device the back-face texture object exists but has no storage, which is why
    // execute() checks its surface before binding it.
    if (moActiveDevice() != nullptr)
        backFaces_->create(backFaceSize, backFaceSize, 1, D3DUSAGE_RENDERTARGET,
                           D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT);
    // Starts out empty; the owner of the material fills it through getTransferTexture().
    transfer_ = textureManager.manageObject(new moTexture());
}

// Gives back the reference taken in setDensityTexture. The two moTexture objects were handed to
// textureManager and are not deleted here.
moMaterialVolume::~moMaterialVolume() {
    moSafeRelease(density_);
}

void moMaterialVolume::setDensityTexture(moDeviceVolumeTexture* texture) {
    // The new reference is taken before the old one is dropped, so setting the texture that is
    // already held cannot free it in between. Passing null just lets go of the current one.
    if (texture != nullptr)
        texture->AddRef();
    moSafeRelease(density_);
    density_ = texture;
}

void moMaterialVolume::execute() {
    if (getCurrentVertexConstants() == nullptr)
        buildStandardShaders();
    moShaderFactory* factory = moShaderFactory::getInstance();
    // The flag keeps the linking to a single run; it is set whatever the linking returned, so a
    // failed link is not tried again.
    if (!backShadersBuilt_) {
        moFragmentHandle pixel = factory->getFragment("psVolumeBackfaces", "moPSVolumeBackfaces");
        moFragmentHandle vertex = factory->getFragment("vsVolumeBackfaces", "moVSVolumeBackfaces");
        factory->linkPixelShader(&pixel, 1, &backPixelShader_, &backPixelConstants_, false);
        factory->linkVertexShader(&vertex, 1, &backVertexShader_, &backVertexConstants_, false);
        backShadersBuilt_ = true;
    }
    moDevice* device = moActiveDevice();
    // Without a device there is no target to draw the back faces into, so only the plain render()
    // call is left.
    if (device == nullptr || getNodeList() == nullptr) {
        render();
        return;
    }
    moCamera* camera = moScene::getCurrentScene()->getSchema()->getCamera();
    const float invFarMinusNear = halfInverseDepthRange(camera);
    // Back faces of the proxy into their own target, without depth.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // The getters hand out a reference with each surface; both are released below, once the
    // surface is bound again.
    moDeviceSurface* keptTarget = nullptr;
    moDeviceSurface* keptDepth = nullptr;
    device->GetRenderTarget(0, &keptTarget);
    device->GetDepthStencilSurface(&keptDepth);
    // The back-face target is 1024 by 1024, and Direct3D 9 wants a depth surface at least as large
    // as the render target, so the screen's depth surface must not stay bound.
    device->SetDepthStencilSurface(nullptr);
    if (backFaces_->getSurface() != nullptr)
        device->SetRenderTarget(0, backFaces_->getSurface());
    // Only the colour is cleared, to zero in all channels; the depth value 1.0 has no effect
    // without the depth flag.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->SetVertexShader(backVertexShader_);
    device->SetPixelShader(backPixelShader_);
    // Culling clockwise triangles removes the front faces under the Direct3D default and leaves
    // the back faces.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *getNodeList()) {
        if (moConstantTable* vs = getCurrentVertexConstants())
            vs->SetFloat("invFarMinusNear", invFarMinusNear);
        if (backVertexConstants_ != nullptr) {
            backVertexConstants_->SetFloat("invFarMinusNear", invFarMinusNear);
            dx::Matrix worldViewProjection;
            // World comes first, then view-projection, as row vectors need it; render() builds its
            // matrix in the same order.
            dx::matrixMultiply(&worldViewProjection, &node->getWorldMatrix()->matrix,
                               &viewProjection);
            backVertexConstants_->SetMatrix("worldViewProjMat", &worldViewProjection);
        }
        node->render();
    }
    // Back to culling counter-clockwise triangles, so that the second pass draws the front faces
    // from which the rays start.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    if (keptDepth != nullptr) {
        device->SetDepthStencilSurface(keptDepth);
        keptDepth->Release();
    }
    if (keptTarget != nullptr) {
        device->SetRenderTarget(0, keptTarget);
        keptTarget->Release();
    }
    // The ray-cast pass, blended over what is there.
    if (secondTarget_ != nullptr)
        device->SetRenderTarget(1, secondTarget_);
    applyShaders(nullptr);
    // Result = source * alpha + target * (1 - alpha): with alpha 0.25 a pixel takes a quarter of
    // the volume's colour and keeps three quarters of the scene.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    render();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // Slot 1 is emptied again so that later passes do not write into the second target. The
    // material holds that surface without a reference of its own, so the caller must keep it
    // alive.
    if (secondTarget_ != nullptr)
        device->SetRenderTarget(1, nullptr);
}

void moMaterialVolume::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    moDevice* device = moActiveDevice();
    const float invFarMinusNear = halfInverseDepthRange(camera);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    // Binds one input with linear filtering, and skips it quietly if the device, table, texture or
    // sampler is missing. With clampU false the addressing modes stay as the stage last had them.
    auto bind = [&](moConstantTable* ps, const char* name, moDeviceBaseTexture* texture,
                    bool clampU) {
        if (device == nullptr || ps == nullptr || texture == nullptr)
            return;
        const std::uint32_t stage = ps->GetSamplerIndex(name);
        if (stage == moConstantTable::noSampler)
            return;
        device->SetTexture(stage, texture);
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        if (clampU) {
            device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        }
    };
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        moConstantTable* vs = getCurrentVertexConstants();
        moConstantTable* ps = getCurrentPixelConstants();
        if (vs != nullptr)
            vs->SetFloat("invFarMinusNear", invFarMinusNear);
        if (ps != nullptr)
            ps->SetFloat("invFarMinusNear", invFarMinusNear);
        bind(ps, "densityTex", density_, false);
        // Clamped along U so that filtering at one end of the transfer table does not mix in
        // colours from the other end.
        bind(ps, "transferTex", transfer_->getTexture(), true);
        bind(ps, "backfaceTex", backFaces_->getTexture(), false);
        const dx::Matrix& world = node->getWorldMatrix()->matrix;
        if (vs != nullptr) {
            dx::Matrix worldViewProjection;
            dx::matrixMultiply(&worldViewProjection, &world, &viewProjection);
            vs->SetMatrix("worldViewProjMat", &worldViewProjection);
        }
        if (ps != nullptr) {
            ps->SetInt("maxDim", 128);
            ps->SetFloat("slimeFactor", slimeFactor_);
            ps->SetFloat("slimeX", slimeX_);
            // Swings between -0.4 and 0.4 as slimeX_ changes: 0 gives 0, and 1 gives 0.4 *
            // sin(-0.5), about -0.19. A full swing takes 4 pi of slimeX_.
            ps->SetFloat("rotation", 0.4f * std::sin(-0.5f * slimeX_));
            ps->SetInt("sw", screenWidth);
            ps->SetInt("sh", screenHeight);
            ps->SetMatrix("worldMat", &world);
        }
        node->render();
    }
}

/*
 * Draws the node list with optional diffuse, normal and height maps, and into a second render
 * target when one is set. The maps come from files, or the height map from createHeightTarget().
 * render() binds them once ahead of the loop and again for each node after its shaders, and takes
 * the second target off at the end.
 */
#include "render/moMaterialParallax.h"

#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialTexture.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"

namespace {
moTexture* loaded(const std::string& fileName) {
    moTexture* texture = textureManager.manageObject(new moTexture());
    texture->loadFromFile(fileName);
    return texture;
}
} // namespace

void moMaterialParallax::setDiffuseMap(const std::string& fileName) {
    diffuseMap_ = loaded(fileName);
}
void moMaterialParallax::setNormalMap(const std::string& fileName) {
    normalMap_ = loaded(fileName);
}
void moMaterialParallax::setHeightMap(const std::string& fileName) {
    heightMap_ = loaded(fileName);
}

// Leaves heightFromFile_ alone: the caller also has to call setHeightFromFile(false) to get point
// sampling. Zero levels give the full mip chain, ten levels from 512 down to 1.
void moMaterialParallax::createHeightTarget() {
    heightMap_ = textureManager.manageObject(new moTexture());
    heightMap_->create(512, 512, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                       D3DPOOL_DEFAULT);
}

void moMaterialParallax::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    moDevice* device = moActiveDevice();
    const float invFarMinusNear = halfInverseDepthRange(camera);
    // Set after the camera test, so the early return cannot leave the target bound.
    if (secondTarget_ != nullptr && device != nullptr)
        device->SetRenderTarget(1, secondTarget_);
    const dx::Vec4 eyeValue = cameraPosition(camera);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    const auto bindMaps = [this, device](moConstantTable* ps) {
        if (diffuseMap_ != nullptr)
            moBindLinearWrap(ps, "diffuseTex", diffuseMap_);
        if (normalMap_ != nullptr)
            moBindLinearWrap(ps, "normalTex", normalMap_);
        if (heightMap_ != nullptr) {
            moBindLinearWrap(ps, "heightTex", heightMap_);
            const std::uint32_t stage =
                ps != nullptr ? ps->GetSamplerIndex("heightTex") : moConstantTable::noSampler;
            // A drawn height map is read with point filtering. This has to follow
            // moBindLinearWrap(), whose linear filters it replaces on the same stage; without a
            // constant table there is no stage to set.
            if (!heightFromFile_ && device != nullptr && stage != moConstantTable::noSampler) {
                device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
            }
        }
    };
    // Bound for the batch even when culling left it no node to draw: the
    // passes after it find the samplers as a drawn batch leaves them.
    bindMaps(getCurrentPixelConstants());
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        setNodeMatrices(node, viewProjection);
        if (moConstantTable* vs = getCurrentVertexConstants()) {
            dx::Matrix inverse;
            // A matrix without an inverse, such as one with a scale of zero on an axis, gives
            // null; the identity is sent in its place.
            if (dx::matrixInverse(&inverse, nullptr, &node->getWorldMatrix()->matrix) == nullptr)
                dx::matrixIdentity(&inverse);
            vs->SetMatrix("inverseWorldMat", &inverse);
            vs->SetFloat("invFarMinusNear", invFarMinusNear);
        }
        // applyShaders() may have changed the shader, and with it the sampler stages.
        bindMaps(getCurrentPixelConstants());
        if (moConstantTable* vs = getCurrentVertexConstants())
            vs->SetVector("cameraPos", &eyeValue);
        node->render();
    }
    // Null switches target 1 off, so later passes do not write into it.
    if (secondTarget_ != nullptr && device != nullptr)
        device->SetRenderTarget(1, nullptr);
}

/*
 * Draws each node of the material with one texture and the values of the scene light. The light is
 * read once before the loop, so all nodes of a pass share the same position, colour and factors,
 * while shaders, constants and matrices are set again for each node. moBindLinearWrap is a free
 * function that takes its constant table as an argument, so it does not depend on this class.
 */
#include "render/moMaterialTexture.h"

#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "math/moVec3.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moScene.h"

void moBindLinearWrap(moConstantTable* pixelConstants, const char* sampler, moTexture* texture) {
    moDevice* device = moActiveDevice();
    if (device == nullptr || pixelConstants == nullptr)
        return;
    // The shader decides which stage a sampler sits on, so the stage is looked up by name; a
    // shader without that sampler leaves the device untouched.
    const std::uint32_t stage = pixelConstants->GetSamplerIndex(sampler);
    if (stage == moConstantTable::noSampler)
        return;
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTexture(stage, texture != nullptr ? texture->getTexture() : nullptr);
}

void moMaterialTexture::setTexture(const std::string& fileName) {
    // Each call makes another moTexture; the one held before is not deleted here.
    texture_ = textureManager.manageObject(new moTexture());
    texture_->loadFromFile(fileName);
}

void moMaterialTexture::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    moScene* scene = moScene::getCurrentScene();
    // Light values.
    dx::Vec4 lightPos{0, 0, 0, 1}, lightColor{1, 1, 1, 1};
    float shininess = 0, specular = 0;
    if (isLit() && scene->light != nullptr) {
        const moVec3 p = scene->light->getPosition(), c = scene->light->getColor();
        lightPos = {p.x, p.y, p.z, 1};
        lightColor = {c.x, c.y, c.z, 1};
        shininess = scene->light->getShininess();
        specular = scene->light->getSpecularFactor();
        // Whatever fourth component setAmbientFactor was given, the lit pass sends 1.
        ambientFactor_.w = 1.0f;
    } else {
        ambientFactor_ = moVec4(1, 1, 1, 1); // unlit: stays at full from then on
    }
    const dx::Vec4 eye = cameraPosition(camera), ambient = ambientFactor_.value();
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        // The tables are fetched after applyShaders, because they belong to the shaders that are
        // current for this node.
        if (moConstantTable* ps = getCurrentPixelConstants()) {
            ps->SetVector("lightPos", &lightPos);
            ps->SetVector("lightColor", &lightColor);
            ps->SetVector("ambientFactor", &ambient);
            ps->SetFloat("shininess", shininess);
            ps->SetFloat("specularFactor", specular);
        }
        if (moConstantTable* vs = getCurrentVertexConstants())
            vs->SetVector("cameraPos", &eye);
        moBindLinearWrap(getCurrentPixelConstants(), "tex", texture_);
        setNodeMatrices(node, viewProjection);
        node->render();
    }
}

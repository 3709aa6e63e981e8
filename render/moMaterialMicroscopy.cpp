#include "render/moMaterialMicroscopy.h"

#include "core/moDebugLog.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/moASchema.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moMaterialMicroscopy::render() {
    if (getNodeList() == nullptr) {
        debugLog(noNodeListMessage());
        return;
    }
    moCamera* camera = moScene::getCurrentScene()->getSchema()->getCamera();
    const dx::Vec4 eye = cameraPosition(camera);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        moBindLinearWrap(getCurrentPixelConstants(), "tex", texture_);
        if (moConstantTable* vs = getCurrentVertexConstants())
            vs->SetVector("cameraPos", &eye);
        setNodeMatrices(node, viewProjection);
        node->render();
    }
}

void moMaterialNormalMicroscopy::setNormalMap(const std::string& fileName) {
    normalMap_ = textureManager.manageObject(new moTexture());
    normalMap_->loadFromFile(fileName);
}

void moMaterialNormalMicroscopy::render() {
    if (getNodeList() == nullptr) {
        debugLog(noNodeListMessage());
        return;
    }
    moCamera* camera = moScene::getCurrentScene()->getSchema()->getCamera();
    const dx::Vec4 eye = cameraPosition(camera);
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        const dx::Matrix& world = node->getWorldMatrix()->matrix;
        if (moConstantTable* ps = getCurrentPixelConstants())
            ps->SetMatrix("worldMat", &world);
        setNodeMatrices(node, viewProjection);
        // Each map is left as it is when the material has none.
        if (texture_ != nullptr)
            moBindLinearWrap(getCurrentPixelConstants(), "diffuseTex", texture_);
        if (normalMap_ != nullptr)
            moBindLinearWrap(getCurrentPixelConstants(), "normalTex", normalMap_);
        if (moConstantTable* vs = getCurrentVertexConstants())
            vs->SetVector("cameraPos", &eye);
        node->render();
    }
}

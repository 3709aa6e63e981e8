/*
 * Draws the node list with an optional diffuse texture and an optional normal map, and passes the
 * world matrix to the pixel shader as well. For a node the shaders come first, then constants and
 * samplers, then the draw, because the constant tables are fetched for the shaders then current.
 */
#include "render/moMaterialNormalMicroscopy.h"

#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"

void moMaterialNormalMicroscopy::setNormalMap(const std::string& fileName) {
    // A non-null normalMap_ tells that a map was asked for, not that its file was read.
    normalMap_ = textureManager.manageObject(new moTexture());
    normalMap_->loadFromFile(fileName);
}

void moMaterialNormalMicroscopy::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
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

/*
 * Draws the node list with the base class's texture and the camera position as shader inputs. Both
 * are set after applyShaders(), since the constant tables are fetched for the shaders then
 * current; without a camera nothing is drawn.
 */
#include "render/moMaterialMicroscopy.h"

#include "render/device/moConstantTable.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"

void moMaterialMicroscopy::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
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

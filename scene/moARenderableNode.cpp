/*
 * Gives a node its own shaders by linking its vertex or pixel fragment with the fragments of the
 * current material. Fragments come first, then setMaterial picks or links the matching shaders and
 * constant tables, and bindShaders puts them on the device before drawing.
 */
#include "scene/moARenderableNode.h"

#include "core/moFramework.h"
#include "render/device/moDevice.h"
#include "render/moAMaterial.h"
#include "render/moASchema.h"
#include "render/moShaderFactory.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moScene.h"

void moCmdRenderNode::execute() { target_->render(); }

void moARenderableNode::setVertexFragment(const std::string& fragmentName,
                                          const std::string& fileName) {
    vertexFragment_ = moShaderFactory::getInstance()->getFragment(fragmentName, fileName);
}

void moARenderableNode::setPixelFragment(const std::string& fragmentName,
                                         const std::string& fileName) {
    pixelFragment_ = moShaderFactory::getInstance()->getFragment(fragmentName, fileName);
}

// The material must not be null. The caches are keyed by material pointer and lit flag alone, so
// the node's fragments have to be set before the first call for a material.
void moARenderableNode::setMaterial(moAMaterial* material) {
    material_ = material;
    const bool lit = material->isLit();
    moShaderFactory* factory = moShaderFactory::getInstance();
    const moStageFragments own{vertexFragment_, pixelFragment_};
    moStageFragments light;
    if (lit) {
        if (moLight* sceneLight = moScene::getCurrentScene()->light)
            light = {sceneLight->getVertexFragment(), sceneLight->getPixelFragment()};
    }
    auto select = [&](std::vector<CacheEntry>& cache, moDeviceShader*& shader,
                      moConstantTable*& constants, bool vertex) {
        // A material seen as unlit and later as lit gets two entries, one for each flag value, and
        // going back to either finds its entry without linking.
        for (const CacheEntry& entry : cache) {
            if (entry.material == material && entry.lit == lit) {
                shader = entry.shader;
                constants = entry.constants;
                return;
            }
        }
        shader = nullptr;
        constants = nullptr;
        const moMaterialFragments fragments = material->getFragments();
        if (vertex && lit)
            factory->buildLitVertexShader(fragments, &own, light, &shader, &constants);
        else if (vertex)
            factory->buildVertexShader(fragments, &own, &shader, &constants);
        else if (lit)
            factory->buildLitPixelShader(fragments, &own, light, &shader, &constants);
        else
            factory->buildPixelShader(fragments, &own, &shader, &constants);
        // The entry is stored even if the shader is still null, so the same pair is not linked
        // again.
        cache.push_back(CacheEntry{material, lit, constants, shader});
    };
    if (hasVertexFragment())
        select(vertexCache_, vertexShader_, vertexConstants_, true);
    if (hasPixelFragment())
        select(pixelCache_, pixelShader_, pixelConstants_, false);
}

// A stage without a shader of its own is left alone, so whatever was bound for it before stays in
// use.
void moARenderableNode::bindShaders() {
    moDevice* device = moActiveDevice();
    if (device == nullptr)
        return;
    if (vertexShader_ != nullptr)
        device->SetVertexShader(vertexShader_);
    if (pixelShader_ != nullptr)
        device->SetPixelShader(pixelShader_);
}

// Needs a world matrix on the node and a current scene whose schema has a camera. The camera's
// setup must already have run for this view, since the product is read as stored there.
void moARenderableNode::computeWorldViewProj(moMatrix& out) {
    const moMatrix* world = getWorldMatrix();
    const moMatrix* viewProjection =
        moScene::getCurrentScene()->getSchema()->getCamera()->getViewProjectionMatrix();
    dx::matrixMultiply(&out.matrix, &world->matrix, &viewProjection->matrix);
}

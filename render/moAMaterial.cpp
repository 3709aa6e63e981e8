/*
 * Draws the nodes of a pass with one material, choosing between a standard and a lit shader pair.
 * execute links the pair it lacks, binds the material's own shaders and calls render, which lets
 * applyShaders switch shaders for each node before it sets the matrices and draws. The current
 * constant tables are shared state: they follow the shaders applyShaders bound last, so
 * setNodeMatrices has to come after it. The node list is borrowed, and render draws nothing
 * without one.
 */
#include "render/moAMaterial.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "math/moVec4.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/moASchema.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moScene.h"

moAMaterial::moAMaterial() {
    moManager::getInstance()->addManager(this);
}

moAMaterial::~moAMaterial() {
    // Asks for an existing manager only, so a material destroyed when there is none simply skips
    // the removal.
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

void moAMaterial::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_FRAME_END)
        queued = false;
}

void moAMaterial::addNode(moARenderableNode* node, int) {
    if (nodeList_ != nullptr)
        nodeList_->push_back(node);
}

void moAMaterial::prepareNode(moARenderableNode*, int) {}

moFragmentHandle moAMaterial::fragment(moFragmentHandle& slot, const char* name, const char* file) {
    // Once the slot is filled, name and file are ignored, so each slot must serve a single
    // fragment. A slot that is still null is looked up again on the next call.
    if (slot == nullptr)
        slot = moShaderFactory::getInstance()->getFragment(name, file);
    return slot;
}

moFragmentHandle moAMaterial::getFinalFragment() {
    return fragment(finalFragment_, "psFinalFragment", "moPSFinalFragment");
}

moMaterialFragments moAMaterial::getFragments() {
    return moMaterialFragments{getFirstVertexFragment(), getSecondVertexFragment(),
                               getFirstPixelFragment(), getSecondPixelFragment(),
                               getFinalFragment()};
}

void moAMaterial::buildStandardShaders() {
    moShaderFactory* factory = moShaderFactory::getInstance();
    const moMaterialFragments fragments = getFragments();
    factory->buildVertexShader(fragments, nullptr, &standardVertexShader_,
                               &currentVertexConstants_);
    factory->buildPixelShader(fragments, nullptr, &standardPixelShader_, &currentPixelConstants_);
    // The factory writes its tables into the current pointers. The copies let applyShaders return
    // to this variant after the lit one or a node's own shaders have replaced them.
    standardVertexConstants_ = currentVertexConstants_;
    standardPixelConstants_ = currentPixelConstants_;
    standardBuilt_ = true;
}

void moAMaterial::buildLitShaders() {
    moShaderFactory* factory = moShaderFactory::getInstance();
    const moMaterialFragments fragments = getFragments();
    // Stays empty when the scene has no light. The pair is linked against the light present now,
    // and execute does not link it again until setUsesLight clears the flag.
    moStageFragments light;
    if (moScene* scene = moScene::getCurrentScene(); scene != nullptr && scene->light != nullptr)
        light = {scene->light->getVertexFragment(), scene->light->getPixelFragment()};
    factory->buildLitVertexShader(fragments, nullptr, light, &litVertexShader_,
                                  &currentVertexConstants_);
    factory->buildLitPixelShader(fragments, nullptr, light, &litPixelShader_,
                                 &currentPixelConstants_);
    litVertexConstants_ = currentVertexConstants_;
    litPixelConstants_ = currentPixelConstants_;
    litBuilt_ = true;
}

// Drops both variants even when the value does not change, so the next execute links afresh. Until
// then the current constant tables are null.
void moAMaterial::setUsesLight(bool usesLight) {
    usesLight_ = usesLight;
    standardBuilt_ = litBuilt_ = false;
    standardVertexShader_ = litVertexShader_ = nullptr;
    standardPixelShader_ = litPixelShader_ = nullptr;
    currentVertexConstants_ = standardVertexConstants_ = litVertexConstants_ = nullptr;
    currentPixelConstants_ = standardPixelConstants_ = litPixelConstants_ = nullptr;
}

bool moAMaterial::isLit() const {
    const moScene* scene = moScene::getCurrentScene();
    return scene != nullptr && scene->lightingEnabled && usesLight_;
}

void moAMaterial::execute() {
    if (!standardBuilt_)
        buildStandardShaders();
    const moScene* scene = moScene::getCurrentScene();
    // The lit pair is linked on the first execute that needs it, in addition to the standard pair.
    if (scene != nullptr && scene->lightingEnabled && !litBuilt_ && usesLight_)
        buildLitShaders();
    // Has to follow the builds, which leave the current tables at whichever pair was linked last.
    // It also precedes beforeRender, so that hook sees the tables of the bound shaders.
    applyShaders(nullptr);
    beforeRender();
    render();
}

void moAMaterial::applyShaders(moARenderableNode* node) {
    const bool lit = isLit();
    moDevice* device = moActiveDevice();
    auto bindOwnVertex = [&] {
        if (device != nullptr)
            device->SetVertexShader(lit ? litVertexShader_ : standardVertexShader_);
        currentVertexConstants_ = lit ? litVertexConstants_ : standardVertexConstants_;
    };
    auto bindOwnPixel = [&] {
        if (device != nullptr)
            device->SetPixelShader(lit ? litPixelShader_ : standardPixelShader_);
        currentPixelConstants_ = lit ? litPixelConstants_ : standardPixelConstants_;
    };
    if (node == nullptr) {
        bindOwnVertex();
        bindOwnPixel();
        if (!lit)
            return;
    } else {
        // The flags remember that an earlier node replaced a stage, separately for vertex and
        // pixel. For nodes A, B and C where only A has a vertex fragment, A sets the flag, B
        // rebinds the material's vertex shader and clears it, and C binds nothing.
        if (node->hasVertexFragment()) {
            nodeVertexOverride_ = true;
        } else if (nodeVertexOverride_) {
            bindOwnVertex();
            nodeVertexOverride_ = false;
        }
        if (node->hasPixelFragment()) {
            nodePixelOverride_ = true;
        } else if (nodePixelOverride_) {
            bindOwnPixel();
            nodePixelOverride_ = false;
        }
        if (nodeVertexOverride_ || nodePixelOverride_) {
            node->bindShaders();
            // Only the replaced stage moves to the node's table; the other keeps the material's,
            // so later constants reach the shader that is really bound.
            if (nodeVertexOverride_)
                currentVertexConstants_ = node->getVertexConstants();
            if (nodePixelOverride_)
                currentPixelConstants_ = node->getPixelConstants();
        }
    }
    // Runs once for the null node and again for each drawn node, after the tables are settled.
    // isLit has already proved that the scene exists.
    if (lit) {
        moScene* scene = moScene::getCurrentScene();
        if (scene->light != nullptr)
            scene->light->setShaderParameters(node, currentVertexConstants_,
                                              currentPixelConstants_);
    }
}

dx::Vec4 moAMaterial::cameraPosition(moCamera* camera) {
    moVec4 p;
    // The camera's own origin taken to world space; w = 1 makes it a point, so the translation
    // counts.
    camera->getTransformation()->transformToWorld(p, moVec4(0, 0, 0, 1));
    return p.value();
}

float moAMaterial::halfInverseDepthRange(const moCamera* camera) {
    // With near 1 and far 101 this gives 0.5 / 100 = 0.005. Far must differ from near, or the
    // division is by zero.
    return static_cast<float>(0.5 / (static_cast<double>(camera->getFar()) - camera->getNear()));
}

void moAMaterial::setNodeMatrices(moARenderableNode* node, const dx::Matrix& viewProjection) {
    const moMatrix* world = node->getWorldMatrix();
    dx::Matrix worldViewProjection;
    // World comes first because vectors are rows here: a vertex goes through world, then view and
    // projection.
    dx::matrixMultiply(&worldViewProjection, &world->matrix, &viewProjection);
    if (currentVertexConstants_ != nullptr) {
        currentVertexConstants_->SetMatrix("worldMat", &world->matrix);
        currentVertexConstants_->SetMatrix("worldViewProjMat", &worldViewProjection);
    }
}

moCamera* moAMaterial::passCamera() const {
    if (nodeList_ == nullptr) {
        debugLog(noNodeListMessage());
        return nullptr;
    }
    // Relies on the current scene having a schema, which executeQueue sets before it draws its
    // batches.
    return moScene::getCurrentScene()->getSchema()->getCamera();
}

void moAMaterial::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    for (moARenderableNode* node : *nodeList_) {
        applyShaders(node);
        setNodeMatrices(node, viewProjection);
        node->render();
    }
}

/*
 * Gives nodes added at level 1 a cube map of their surroundings from a reused pool and draws them
 * with it. addNode() calls prepareNode(), which takes the next pool entry, centres it on the node
 * and schedules its faces; render() then finds the entry through pairs_. EV_FRAME_END empties the
 * pairing but keeps the maps, so a node has to be prepared again each frame to have one.
 */
#include "render/moMaterialMarble.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/moASchema.h"
#include "render/moDynamicCubeMapTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

void moMaterialMarble::handleEvent(moManagerEvent* event) {
    moAMaterial::handleEvent(event);
    if (event->getEventId() == EV_FRAME_END) {
        prepared_ = 0;
        pairs_.clear();
    }
}

void moMaterialMarble::addNode(moARenderableNode* node, int level) {
    if (level == 1)
        prepareNode(node, 1);
    moAMaterial::addNode(node, level);
}

void moMaterialMarble::prepareNode(moARenderableNode* node, int) {
    // The pool grows only when its entries are used up: three nodes in one frame make three maps,
    // and two nodes in the next reuse pool_[0] and pool_[1].
    if (prepared_ == pool_.size()) {
        auto* map = new moDynamicCubeMapTexture();
        cubeMapManager.manageObject(map);
        moDeviceCubeTexture* cube = nullptr;
        // Zero levels ask for the full mip chain, nine levels from 256 down to 1, filled by
        // automatic generation. If creation fails, the map stays pooled with a null cube.
        if (moDevice* device = moActiveDevice())
            device->CreateCubeTexture(environmentSize, 0,
                                      D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                      D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube);
        map->setTexture(cube);
        map->getSchema().setCulling(&culling_);
        const moScene* scene = moScene::getCurrentScene();
        const int level = scene != nullptr && scene->getSchema() != nullptr
                              ? scene->getSchema()->getPassLevel()
                              : 0;
        // Set once, when the entry is made: one above the scene schema's level at that time, or 1
        // without a scene or schema.
        map->getSchema().setPassLevel(level + 1);
        pool_.push_back(map);
    }
    moDynamicCubeMapTexture* map = pool_[prepared_];
    // A pooled map may have served another node last frame, whose exclusion must not linger.
    map->getSchema().clearExcludedNodes();
    map->getSchema().addExcludedNode(node); // an object does not reflect itself
    map->setCenterTransformation(node->getTransformation());
    map->scheduleUpdate();
    pairs_.emplace_back(map, node);
    ++prepared_;
}

moDynamicCubeMapTexture* moMaterialMarble::getEnvironmentMap(const moARenderableNode* node) const {
    // A node prepared twice in a frame has two pairs; the first one is found.
    for (const auto& [map, n] : pairs_) {
        if (n == node)
            return map;
    }
    return nullptr;
}

void moMaterialMarble::render() {
    moCamera* camera = passCamera();
    if (camera == nullptr)
        return;
    moDevice* device = moActiveDevice();
    const dx::Vec4 eyeValue = cameraPosition(camera);
    if (moConstantTable* vs = getCurrentVertexConstants())
        vs->SetVector("cameraPos", &eyeValue);
    if (device != nullptr) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    const dx::Matrix& viewProjection = camera->getViewProjectionMatrix()->matrix;
    const dx::Vec4 marble = marbleColor_.value(), base = baseColor_.value();
    for (moARenderableNode* node : *getNodeList()) {
        applyShaders(node);
        setNodeMatrices(node, viewProjection);
        if (moConstantTable* ps = getCurrentPixelConstants()) {
            ps->SetVector("marbleColor", &marble);
            ps->SetVector("baseColor", &base);
            ps->SetFloat("fresnelFactor", fresnelFactor_);
            ps->SetFloat("refractionIndex", refractionIndex_);
        }
        moDynamicCubeMapTexture* map = getEnvironmentMap(node);
        // A node without a map gets null, so it does not show the map of the node drawn before it.
        if (device != nullptr)
            device->SetTexture(0, map != nullptr ? map->getTexture() : nullptr);
        node->render();
    }
}

/*
 * Runs one full-screen pass. execute turns depth off, binds and clears the target, links the
 * shaders on first use and leaves textures, constants and drawing to apply, then turns depth on
 * again and puts back a saved target. The binding helpers find samplers by name in the linked
 * pixel constant table, so they have an effect only after the shaders are linked.
 */
#include "render/moAPostEffect.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "geometry/moMesh.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/moScreenQuads.h"
#include "scene/moScene.h"

moAPostEffect::moAPostEffect() {
    moManager::getInstance()->addManager(this);
}

moAPostEffect::~moAPostEffect() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

void moAPostEffect::handleEvent(moManagerEvent* event) {
    if (event->getEventId() != EV_INITIALIZE)
        return;
    // The first effect makes them; the others find them in the mesh store.
    moScreenQuads::full();
    moScreenQuads::letterbox();
}

// The surface is borrowed, with no reference taken here. saveTarget matters only when the surface
// is not null.
void moAPostEffect::setTarget(moDeviceSurface* surface, bool saveTarget) {
    target_ = surface;
    saveTarget_ = saveTarget;
}

// New names count only at the next buildShaders. execute links just once, so set them before its
// first run or call buildShaders again.
void moAPostEffect::setVertexFragment(const std::string& fragmentName,
                                      const std::string& fileName) {
    vertexFragmentName_ = fragmentName;
    vertexFileName_ = fileName;
}

void moAPostEffect::setPixelFragment(const std::string& fragmentName, const std::string& fileName) {
    pixelFragmentName_ = fragmentName;
    pixelFileName_ = fileName;
}

void moAPostEffect::buildShaders() {
    shaders_.link(vertexFragmentName_.c_str(), vertexFileName_.c_str(), pixelFragmentName_.c_str(),
                  pixelFileName_.c_str());
    shadersBuilt_ = true;
}

void moAPostEffect::execute() {
    moDevice* device = moActiveDevice();
    if (device == nullptr)
        return;
    // Without depth test and depth writes the quad covers everything below it and leaves the
    // stored depth as it was.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    if (target_ != nullptr) {
        // Must read the old target before the new one is bound. The reference this takes is
        // released at the end of execute.
        if (saveTarget_)
            device->GetRenderTarget(0, &savedTarget_);
        // With prepareTarget_ false the target is saved but neither bound nor cleared, which
        // leaves both to apply, for instance through clearTarget.
        if (prepareTarget_)
            device->SetRenderTarget(0, target_);
    }
    if (!shadersBuilt_)
        buildShaders();
    device->SetVertexShader(shaders_.vertexShader);
    device->SetPixelShader(shaders_.pixelShader);
    if (prepareTarget_) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
    apply();
    // Depth is switched on outright; the states from before the pass are not remembered.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    if (savedTarget_ != nullptr) {
        device->SetRenderTarget(0, savedTarget_);
        savedTarget_->Release();
        // Nulled so that a later run that saves nothing does not restore a released surface.
        savedTarget_ = nullptr;
    }
}

void moAPostEffect::clearTarget() {
    moDevice* device = moActiveDevice();
    if (target_ != nullptr)
        device->SetRenderTarget(0, target_);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

std::uint32_t moAPostEffect::bindTexture(const char* name, moDeviceBaseTexture* texture) {
    moConstantTable* constants = shaders_.pixelConstants;
    // A missing table counts as a missing sampler, so callers need to test only for noSampler.
    const std::uint32_t stage =
        constants != nullptr ? constants->GetSamplerIndex(name) : moConstantTable::noSampler;
    if (stage != moConstantTable::noSampler)
        moActiveDevice()->SetTexture(stage, texture);
    return stage;
}

void moAPostEffect::bindSampler(const char* name, moDeviceBaseTexture* texture, bool linear) {
    const std::uint32_t stage = bindTexture(name, texture);
    if (stage == moConstantTable::noSampler)
        return;
    moDevice* device = moActiveDevice();
    const std::uint32_t filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    // No mip filter means only the top level of the texture is sampled.
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

void moAPostEffect::drawAndRequeue() {
    moScreenQuads::letterbox()->draw();
    moScene::getCurrentScene()->addPostEffectCommand(this, true);
}

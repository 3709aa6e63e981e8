/*
 * Blends one colour over the frame and moves its opacity a step after each draw. The constructor
 * registers the object with the manager so that the initialise event can reach it and build
 * shaders and quad. Until then a run draws nothing, yet it still moves the opacity and queues
 * itself again. With a positive duration the command goes on running at full opacity.
 */
#include "behaviour/moFade.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "geometry/moMesh.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/moOverlayPass.h"
#include "render/moShaderFactory.h"
#include "scene/moScene.h"

#include <algorithm>
#include <cmath>

moFade::moFade() {
    moManager::getInstance()->addManager(this);
}

moFade::~moFade() {
    // Uses the manager only if one still exists, so the destructor copes with a manager that is
    // already gone.
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

void moFade::setColor(float red, float green, float blue) {
    colour_.x = red;
    colour_.y = green;
    colour_.z = blue;
}

void moFade::handleEvent(moManagerEvent* event) {
    if (event->getEventId() != EV_INITIALIZE)
        return;
    shaders_.link("noTransformationVS", "moVSNoTransformation", "psFadeColor", "moPSSimpleColor");
    static constexpr float coordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A repeated initialise event links the shaders again but keeps the first quad.
    if (quad_ == nullptr)
        quad_ = moCreateOverlayQuad(coordinates);
    initialised_ = true;
}

void moFade::execute() {
    running_ = true;
    colour_.w = opacity_;
    if (moDevice* device = moActiveDevice(); device != nullptr && initialised_) {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetVertexShader(shaders_.vertexShader);
        device->SetPixelShader(shaders_.pixelShader);
        if (shaders_.pixelConstants != nullptr) {
            const dx::Vec4 colour = colour_.value();
            shaders_.pixelConstants->SetVector("color", &colour);
        }
        quad_->draw();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    }
    // A zero duration in a frame that took no time would give 0 / 0: no step.
    const float step = frameTime / duration_;
    // At a frame time of 0.02 a duration of 2 gives a step of 0.01, and -0.5 gives -0.04. A zero
    // duration with a positive frame time gives infinity, which clamps to full opacity at once.
    // NaN has to be caught first because std::clamp would pass it through.
    opacity_ = std::clamp(opacity_ + (std::isnan(step) ? 0.0f : step), 0.0f, 1.0f);
    // The exact comparison works because the clamp returns exactly 0 at the lower end.
    if (duration_ < 0.0f && opacity_ == 0.0f)
        running_ = false;
    if (running_)
        moScene::getCurrentScene()->addPostEffectCommand(this, true);
}

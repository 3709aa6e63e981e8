/*
 * Darkens the picture with an image loaded at initialization, and counts the time since the effect
 * started to control the fade. The clock advances only inside apply(), by one frame time per call,
 * so it stands still while the effect is not run.
 */
#include "render/moPEDirt.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"

moPEDirt::moPEDirt() {
    setPixelFragment("psDirt", "moPSDirt");
}

void moPEDirt::handleEvent(moManagerEvent* event) {
    moAPostEffect::handleEvent(event);
    // Testing darkening_ keeps a second initialize event from loading the image again.
    if (event->getEventId() != EV_INITIALIZE || darkening_ != nullptr)
        return;
    darkening_ = textureManager.manageObject(new moTexture());
    darkening_->loadFromFile("./media/textures/screenDarkening.jpg");
}

void moPEDirt::apply() {
    // The limit is applied one call late: 9.99 plus a frame of 0.02 sends 10.01, and the next call
    // sets it to exactly 10, where it stays.
    if (fadeSeconds <= sceneDuration_)
        sceneDuration_ = fadeSeconds;
    else
        sceneDuration_ += frameTime;
    clearTarget();
    bindTexture("sourceTex", getSourceTexture());
    bindTexture("darkeningTex", darkening_ != nullptr ? darkening_->getTexture() : nullptr);
    if (moConstantTable* ps = getPixelConstants())
        ps->SetFloat("sceneDuration", sceneDuration_);
    drawAndRequeue();
}

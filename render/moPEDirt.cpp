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
    if (event->getEventId() != EV_INITIALIZE || darkening_ != nullptr)
        return;
    darkening_ = textureManager.manageObject(new moTexture());
    darkening_->loadFromFile("./media/textures/screenDarkening.jpg");
}

void moPEDirt::apply() {
    if (fadeSeconds <= sceneDuration_)
        sceneDuration_ = fadeSeconds;
    else
        sceneDuration_ += frameTime;
    clearTarget();
    if (moConstantTable* ps = getPixelConstants()) {
        moDevice* device = moActiveDevice();
        const std::uint32_t source = ps->GetSamplerIndex("sourceTex");
        const std::uint32_t darkening = ps->GetSamplerIndex("darkeningTex");
        if (source != moConstantTable::noSampler)
            device->SetTexture(source, getSourceTexture());
        if (darkening != moConstantTable::noSampler)
            device->SetTexture(darkening,
                               darkening_ != nullptr ? darkening_->getTexture() : nullptr);
        ps->SetFloat("sceneDuration", sceneDuration_);
    }
    drawAndRequeue();
}

#include "render/moAMaterial.h"

#include "core/moEvent.h"
#include "core/moManager.h"
#include "scene/moScene.h"

moAMaterial::moAMaterial() { moManager::getInstance()->addManager(this); }

moAMaterial::~moAMaterial() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

void moAMaterial::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_FRAME_END)
        queued = false;
}

moFragmentHandle moAMaterial::getFinalFragment() {
    if (finalFragment_ == nullptr)
        finalFragment_ =
            moShaderFactory::getInstance()->getFragment("psFinalFragment", "moPSFinalFragment");
    return finalFragment_;
}

moMaterialFragments moAMaterial::getFragments() {
    return moMaterialFragments{getFirstVertexFragment(), getSecondVertexFragment(),
                               getFirstPixelFragment(), getSecondPixelFragment(),
                               getFinalFragment()};
}

void moAMaterial::setUsesLight(bool usesLight) { usesLight_ = usesLight; }

bool moAMaterial::isLit() const {
    const moScene* scene = moScene::getCurrentScene();
    return scene != nullptr && scene->lightingEnabled && usesLight_;
}

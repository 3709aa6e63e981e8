#include "scene/moLight.h"

#include "render/moShaderFactory.h"
#include "scene/moATransformation.h"

void moLight::setTransformation(moATransformation* t) { camera_.setTransformation(t); }

moFragmentHandle moLight::getVertexFragment() {
    if (vertexFragment_ == nullptr)
        vertexFragment_ = moShaderFactory::getInstance()->getFragment("stdLightVS", "moVSStdLight");
    return vertexFragment_;
}

moFragmentHandle moLight::getPixelFragment() {
    if (pixelFragment_ == nullptr)
        pixelFragment_ = moShaderFactory::getInstance()->getFragment("stdLightPS", "moPSStdLight");
    return pixelFragment_;
}

moVec3 moLight::getPosition() {
    moVec3 position;
    camera_.getTransformation()->transformPointToWorld(position, moVec3(0.0f, 0.0f, 0.0f));
    return position;
}

/*
 * Keeps the face-rendering schema on the same cube and centre as this texture, and queues it on
 * the current scene, if there is one, on request.
 */
#include "render/moDynamicCubeMapTexture.h"

#include "scene/moScene.h"

void moDynamicCubeMapTexture::setTexture(moDeviceCubeTexture* cube) {
    moCubeMapTexture::setTexture(cube);
    schema_.setCubeTexture(cube_);
}

bool moDynamicCubeMapTexture::loadFromFile(const std::string& path) {
    if (!moCubeMapTexture::loadFromFile(path))
        return false;
    // The base load bypasses the setTexture() override, so the schema gets the new cube here.
    schema_.setCubeTexture(cube_);
    return true;
}

void moDynamicCubeMapTexture::setCenterTransformation(moATransformation* transformation) {
    center_ = transformation;
    schema_.setCenterTransformation(transformation);
}

void moDynamicCubeMapTexture::scheduleUpdate() {
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(&schema_, false);
}

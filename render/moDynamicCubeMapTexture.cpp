#include "render/moDynamicCubeMapTexture.h"

void moDynamicCubeMapTexture::setTexture(moDeviceCubeTexture* cube) {
    moCubeMapTexture::setTexture(cube);
    // The cube-map schema takes the faces from here once it exists.
}

bool moDynamicCubeMapTexture::loadFromFile(const std::string& path) {
    if (!moCubeMapTexture::loadFromFile(path))
        return false;
    setTexture(cube_);
    return true;
}

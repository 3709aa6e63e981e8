/*
 * Holds one reference to a device cube texture and releases it on replacement or destruction; a
 * failed load reports the reason and leaves the held cube in place.
 */
#include "render/moCubeMapTexture.h"

#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moImageFile.h"

#include <cstdio>

moCubeMapTexture::~moCubeMapTexture() {
    moSafeRelease(cube_);
}

void moCubeMapTexture::setTexture(moDeviceCubeTexture* cube) {
    // Setting the held cube again must not release it while it is still in use.
    if (cube_ != cube)
        moSafeRelease(cube_);
    cube_ = cube;
}

bool moCubeMapTexture::loadFromFile(const std::string& path) {
    moDeviceCubeTexture* cube = nullptr;
    std::string reason;
    const moResult result = moCreateCubeTextureFromFile(moActiveDevice(), path, &cube, &reason);
    if (FAILED(result)) {
        moMessageBox(std::string(moResultName(result)) + ": " + path + ": " + reason, "");
        char text[512];
        std::snprintf(text, sizeof text, "Error loading CubeMap: %s", path.c_str());
        debugLog(text);
        return false;
    }
    // Named by class to bypass overrides; a derived class passes the cube on itself.
    moCubeMapTexture::setTexture(cube);
    return true;
}

#pragma once

#include "core/moBase.h"

#include <string>

class moDeviceCubeTexture;

// Owner of a cube texture.
class moCubeMapTexture : public moBase {
    MO_REGISTERED_CLASS(moCubeMapTexture, moBase)

public:
    moCubeMapTexture() = default;
    ~moCubeMapTexture() override;
    moCubeMapTexture(const moCubeMapTexture&) = delete;
    moCubeMapTexture& operator=(const moCubeMapTexture&) = delete;

    // Takes over the caller's reference.
    virtual void setTexture(moDeviceCubeTexture* cube);
    // A DDS cube map or a row of six faces (see moCreateCubeTextureFromFile);
    // false, with a message, when it cannot be read.
    virtual bool loadFromFile(const std::string& path);
    moDeviceCubeTexture* getTexture() const { return cube_; }

protected:
    moDeviceCubeTexture* cube_ = nullptr;
};

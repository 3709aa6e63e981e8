#pragma once

#include "render/moCubeMapTexture.h"

class moATransformation;

// A cube map whose six faces are rendered anew from the position of a node's
// transformation. The faces are drawn by a cube-map render schema, which hands
// its face schemas the six face surfaces of the cube given here.
class moDynamicCubeMapTexture : public moCubeMapTexture {
    MO_REGISTERED_CLASS(moDynamicCubeMapTexture, moCubeMapTexture)

public:
    moDynamicCubeMapTexture() = default;
    ~moDynamicCubeMapTexture() override = default;

    void setTexture(moDeviceCubeTexture* cube) override;
    bool loadFromFile(const std::string& path) override;
    void setCenterTransformation(moATransformation* transformation) { center_ = transformation; }
    moATransformation* getCenterTransformation() const { return center_; }

private:
    moATransformation* center_ = nullptr;
};

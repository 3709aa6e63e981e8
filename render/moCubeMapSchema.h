#pragma once

#include "core/moCommandQueue.h"
#include "math/moMatrix.h"
#include "render/moASchema.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moStdTransformation.h"

#include <array>

class moATransformation;
class moDeviceCubeTexture;
class moDeviceSurface;

// Renders the six faces of a cube map from the position of a node: six
// standard passes with 90° cameras, drawn before the pass that started it.
class moCubeMapSchema : public moASchema {
    MO_REGISTERED_CLASS(moCubeMapSchema, moASchema)

public:
    moCubeMapSchema();
    ~moCubeMapSchema() override;

    void setCubeTexture(moDeviceCubeTexture* cube);
    void setCenterTransformation(moATransformation* centre) { centre_ = centre; }
    void setCulling(moAFrustumCulling* culling) override;
    moStandardSchema& getFaceSchema(int face) { return faces_[static_cast<std::size_t>(face)]; }

    void execute() override;
    void executeQueue() override;

private:
    moATransformation* centre_ = nullptr;
    std::array<moCamera, 6> cameras_;
    std::array<moStdTransformation, 6> transformations_;
    std::array<moStandardSchema, 6> faces_;
    moDeviceCubeTexture* cube_ = nullptr;
    std::array<moDeviceSurface*, 6> surfaces_{};
    moMatrix projection_;
    moCommandQueue queue_;
    // The faces' own depth buffer, the size of a face.
    moDeviceSurface* faceDepth_ = nullptr;
};

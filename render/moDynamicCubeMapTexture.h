#pragma once

#include "render/moCubeMapSchema.h"
#include "render/moCubeMapTexture.h"

class moATransformation;

// A cube map whose six faces are rendered anew from the position of a node's
// transformation by its own cube-map schema, in frames it is scheduled.
class moDynamicCubeMapTexture : public moCubeMapTexture {
    MO_REGISTERED_CLASS(moDynamicCubeMapTexture, moCubeMapTexture)

public:
    moDynamicCubeMapTexture() = default;
    ~moDynamicCubeMapTexture() override = default;

    void setTexture(moDeviceCubeTexture* cube) override;
    bool loadFromFile(const std::string& path) override;
    void setCenterTransformation(moATransformation* transformation);
    moATransformation* getCenterTransformation() const { return center_; }
    // Renders the faces in this frame (before the pass that asks).
    void scheduleUpdate();
    moCubeMapSchema& getSchema() { return schema_; }

private:
    moATransformation* center_ = nullptr;
    moCubeMapSchema schema_;
};

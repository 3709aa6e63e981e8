#pragma once

#include "math/moVec3.h"
#include "render/device/moFragmentLinker.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moSingleMaterialSchema.h"
#include "scene/moCamera.h"
#include "scene/moViewFrustumCulling.h"
#include "scene/moNode.h"

class moARenderableNode;
class moConstantTable;

// The scene's light: a node whose position is that of its own camera, with
// a shadow-depth pass of its own (a 2048 x 2048 depth image drawn from the
// light) and the shader fragments that lit materials link in.
class moLight : public moNode {
    MO_REGISTERED_CLASS(moLight, moNode)

public:
    static constexpr int shadowMapSize = 2048;

    moLight();
    ~moLight() override = default;

    // The light keeps no transformation of its own: its camera gets it.
    void setTransformation(moATransformation* t) override;
    virtual moFragmentHandle getVertexFragment();
    virtual moFragmentHandle getPixelFragment();
    // The shadow-map sampler and the two shadow matrices for one node (null:
    // identity world), set on a lit material's tables.
    virtual void setShaderParameters(moARenderableNode* node, moConstantTable* vertexConstants,
                                     moConstantTable* pixelConstants);
    // Starts the shadow pass (it then keeps itself running).
    void setCastShadows(bool on);
    bool castsShadows() const { return castShadows_; }

    moVec3 getPosition();
    moVec3 getColor() const { return color_; }
    void setColor(const moVec3& color) { color_ = color; }
    float getShininess() const { return shininess_; }
    float getSpecularFactor() const { return specularFactor_; }
    void setSideOffset(float offset) { sideOffset_ = offset; }
    float getSideOffset() const { return sideOffset_; }
    moCamera* getCamera() { return &camera_; }
    moMaterialNormalDepth* getDepthMaterial() { return &depthMaterial_; }
    moSingleMaterialSchema* getShadowSchema() { return &shadowSchema_; }

private:
    moVec3 color_{1.0f, 1.0f, 1.0f};
    bool castShadows_ = false;
    float shininess_ = 6.0f;
    float specularFactor_ = 0.9f;
    float sideOffset_ = 3.0f;
    moFragmentHandle vertexFragment_ = nullptr;
    moFragmentHandle pixelFragment_ = nullptr;
    moCamera camera_;
    moMaterialNormalDepth depthMaterial_;
    moSingleMaterialSchema shadowSchema_;
    moViewFrustumCulling culling_;
};

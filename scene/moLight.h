#pragma once

#include "math/moVec3.h"
#include "render/device/moFragmentLinker.h"
#include "scene/moCamera.h"
#include "scene/moNode.h"

// The scene's light: a node whose position is that of its own camera, with
// the colour and shading values and the shader fragments that lit materials
// link in. (Its shadow pass joins with the depth material and the schemas.)
class moLight : public moNode {
    MO_REGISTERED_CLASS(moLight, moNode)

public:
    moLight() = default;
    ~moLight() override = default;

    // The light keeps no transformation of its own: its camera gets it.
    void setTransformation(moATransformation* t) override;
    virtual moFragmentHandle getVertexFragment();
    virtual moFragmentHandle getPixelFragment();

    moVec3 getPosition();
    moVec3 getColor() const { return color_; }
    void setColor(const moVec3& color) { color_ = color; }
    float getShininess() const { return shininess_; }
    float getSpecularFactor() const { return specularFactor_; }
    void setSideOffset(float offset) { sideOffset_ = offset; }
    float getSideOffset() const { return sideOffset_; }
    moCamera* getCamera() { return &camera_; }

private:
    moVec3 color_{1.0f, 1.0f, 1.0f};
    bool castShadows_ = false;
    float shininess_ = 6.0f;
    float specularFactor_ = 0.9f;
    float sideOffset_ = 3.0f;
    moFragmentHandle vertexFragment_ = nullptr;
    moFragmentHandle pixelFragment_ = nullptr;
    moCamera camera_;
};

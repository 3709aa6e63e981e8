#pragma once

#include "core/moACommand.h"
#include "math/moViewBox.h"
#include "render/device/moFragmentLinker.h"
#include "scene/moNode.h"

#include <string>
#include <vector>

class moARenderableNode;
class moAMaterial;
class moConstantTable;
class moDeviceShader;
class moMatrix;

// Runs the target node's render.
class moCmdRenderNode : public moACommand {
public:
    explicit moCmdRenderNode(moARenderableNode* target) : target_(target) {}
    void execute() override;

private:
    moARenderableNode* target_;
};

// A node that draws itself. It may bring its own vertex or pixel fragment;
// then, per (material, lit) pair, the shader factory links the material's
// fragment list with the node's fragment inserted, and the node keeps the
// result so that switching materials does not link again.
class moARenderableNode : public moNode {
    MO_REGISTERED_CLASS(moARenderableNode, moNode)

public:
    moARenderableNode() = default;
    ~moARenderableNode() override = default;

    // Draws the geometry with whatever shaders and constants are bound.
    virtual void render() = 0;
    // A box in the node's own space that holds everything render() draws,
    // whatever its vertex stage does; false when the node cannot say (it is
    // then never culled).
    virtual bool getLocalBounds(moViewBox& box) const {
        (void)box;
        return false;
    }

    void setVertexFragment(const std::string& fragmentName, const std::string& fileName);
    void setPixelFragment(const std::string& fragmentName, const std::string& fileName);
    bool hasVertexFragment() const { return vertexFragment_ != nullptr; }
    bool hasPixelFragment() const { return pixelFragment_ != nullptr; }
    moFragmentHandle getVertexFragment() const { return vertexFragment_; }
    moFragmentHandle getPixelFragment() const { return pixelFragment_; }

    // Records the material and selects the node's own shaders for it.
    void setMaterial(moAMaterial* material);
    moAMaterial* getMaterial() const { return material_; }
    // Binds the node's own shaders, where it has them.
    void bindShaders();
    moConstantTable* getVertexConstants() const { return vertexConstants_; }
    moConstantTable* getPixelConstants() const { return pixelConstants_; }
    // out = world x the view-projection of the current schema's camera.
    void computeWorldViewProj(moMatrix& out);
    moCmdRenderNode* getRenderCommand() { return &renderCommand_; }

private:
    struct CacheEntry {
        moAMaterial* material;
        bool lit;
        moConstantTable* constants;
        moDeviceShader* shader;
    };

    moCmdRenderNode renderCommand_{this};
    moAMaterial* material_ = nullptr;
    moFragmentHandle vertexFragment_ = nullptr;
    moFragmentHandle pixelFragment_ = nullptr;
    moConstantTable* vertexConstants_ = nullptr;
    moDeviceShader* vertexShader_ = nullptr;
    moConstantTable* pixelConstants_ = nullptr;
    moDeviceShader* pixelShader_ = nullptr;
    std::vector<CacheEntry> vertexCache_;
    std::vector<CacheEntry> pixelCache_;
};

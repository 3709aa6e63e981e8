/*
 * Pairs nodes with pooled cube maps for the length of one frame. The pool only grows, while
 * prepared_ and pairs_ start over at EV_FRAME_END; prepareNode() fills them and render() reads
 * them through getEnvironmentMap(). The colours, refraction index and fresnel factor are plain
 * values that reach the pixel shader at the next render().
 */
#pragma once

#include "math/moVec4.h"
#include "render/moAMaterial.h"
#include "scene/moViewFrustumCulling.h"

#include <utility>
#include <vector>

class moDynamicCubeMapTexture;

// Polished marble: reflection and refraction of the scene around each object,
// from a cube map rendered at the object's centre every frame (the object
// itself left out), weighted by a fresnel term.
class moMaterialMarble : public moAMaterial {
    MO_REGISTERED_CLASS(moMaterialMarble, moAMaterial)

public:
    // Edge of a cube face in texels. At four bytes a texel, the top level of six faces takes 256 x
    // 256 x 4 x 6 = 1,572,864 bytes per pooled map.
    static constexpr int environmentSize = 256;

    moMaterialMarble() = default;

    moFragmentHandle getFirstVertexFragment() override {
        return fragment(firstVertex_, "firstVS", "moVSStdTransformation");
    }
    moFragmentHandle getSecondVertexFragment() override {
        return fragment(secondVertex_, "microscopyVS", "moVSMicroscopy");
    }
    moFragmentHandle getFirstPixelFragment() override {
        return fragment(firstPixel_, "psMarbleFirst", "moPSMarble");
    }
    moFragmentHandle getSecondPixelFragment() override {
        return fragment(secondPixel_, "psMarbleSecond", "moPSMarble");
    }

    void handleEvent(moManagerEvent* event) override;
    void addNode(moARenderableNode* node, int level) override;
    void prepareNode(moARenderableNode* node, int level) override;
    void render() override;

    void setBaseColor(const moVec4& color) { baseColor_ = color; }
    void setMarbleColor(const moVec4& color) { marbleColor_ = color; }
    void setRefractionIndex(float index) { refractionIndex_ = index; }
    void setFresnelFactor(float factor) { fresnelFactor_ = factor; }
    std::size_t getPoolSize() const { return pool_.size(); }
    // The index is not checked; it must be below getPoolSize().
    moDynamicCubeMapTexture* getPoolEntry(std::size_t i) const { return pool_[i]; }
    moDynamicCubeMapTexture* getEnvironmentMap(const moARenderableNode* node) const;

private:
    moFragmentHandle firstVertex_ = nullptr, secondVertex_ = nullptr;
    moFragmentHandle firstPixel_ = nullptr, secondPixel_ = nullptr;
    moVec4 marbleColor_{1.0f, 1.0f, 1.0f, 1.0f};
    moVec4 baseColor_{1.0f, 1.0f, 1.0f, 1.0f};
    float refractionIndex_ = 1.05f;
    float fresnelFactor_ = 0.5f;
    // Number of pool entries in use this frame and index of the next free one; equal to
    // pairs_.size() and at most pool_.size().
    std::size_t prepared_ = 0;
    // The maps are handed to cubeMapManager on creation and are not deleted here.
    std::vector<moDynamicCubeMapTexture*> pool_;
    std::vector<std::pair<moDynamicCubeMapTexture*, moARenderableNode*>> pairs_;
    // One culling object serves the whole pool: its address goes to the schema of each new map.
    moViewFrustumCulling culling_;
};

#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "render/moShaderPair.h"

#include <cstdint>
#include <string>

class moConstantTable;
class moDeviceBaseTexture;
class moDeviceSurface;
class moMesh;

// A full-screen pass of the post-effect queue: reads a source texture and
// draws the letterbox band of the screen with its own pixel shader into its
// target (the bound render target when none is set), then puts itself back
// into the queue for the next frame. The screen quads are the ones the
// schemas' stencil mask draws, made by the first effect that sees
// EV_INITIALIZE.
class moAPostEffect : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moAPostEffect, moACommand)

public:
    moAPostEffect();
    ~moAPostEffect() override;
    moAPostEffect(const moAPostEffect&) = delete;
    moAPostEffect& operator=(const moAPostEffect&) = delete;

    void handleEvent(moManagerEvent* event) override;
    void execute() override;
    // Binds the effect's textures and constants, draws the letterbox quad and
    // re-queues the effect.
    virtual void apply() = 0;

    // Where the effect draws; with saveTarget the bound render target 0 is
    // kept and bound again afterwards.
    void setTarget(moDeviceSurface* surface, bool saveTarget);
    moDeviceSurface* getTarget() const { return target_; }
    void setSourceTexture(moDeviceBaseTexture* texture) { source_ = texture; }
    moDeviceBaseTexture* getSourceTexture() const { return source_; }
    void setVertexFragment(const std::string& fragmentName, const std::string& fileName);
    void setPixelFragment(const std::string& fragmentName, const std::string& fileName);
    void buildShaders();

    moConstantTable* getVertexConstants() const { return shaders_.vertexConstants; }
    moConstantTable* getPixelConstants() const { return shaders_.pixelConstants; }

protected:
    // Binds the target (when one is set) and clears its colour to 0.
    void clearTarget();
    // Sets a sampler's texture, its states untouched; answers its stage
    // (noSampler, and nothing set, for a sampler the shader lacks).
    std::uint32_t bindTexture(const char* name, moDeviceBaseTexture* texture);
    // The same with linear (or point) filtering and no mips.
    void bindSampler(const char* name, moDeviceBaseTexture* texture, bool linear);
    // Draws the letterbox quad and puts the effect into the current scene's
    // post-effect queue for the next frame.
    void drawAndRequeue();

    bool prepareTarget_ = true;

private:
    bool saveTarget_ = false;
    moDeviceSurface* target_ = nullptr;
    moDeviceSurface* savedTarget_ = nullptr;
    moDeviceBaseTexture* source_ = nullptr;
    bool shadersBuilt_ = false;
    moShaderPair shaders_;
    std::string vertexFragmentName_ = "stdScreenQuadVS";
    std::string vertexFileName_ = "moVSPostEffect";
    std::string pixelFragmentName_;
    std::string pixelFileName_;
};

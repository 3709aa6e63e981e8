#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "render/moShaderFactory.h"

// The base of all materials: a command that draws a batch of renderable
// nodes with its linked shaders. Its fragments come from the concrete
// material; whether it is lit depends on the scene and its uses-light flag.
class moAMaterial : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moAMaterial, moACommand)

public:
    moAMaterial();
    ~moAMaterial() override;
    moAMaterial(const moAMaterial&) = delete;
    moAMaterial& operator=(const moAMaterial&) = delete;

    void handleEvent(moManagerEvent* event) override;

    virtual moFragmentHandle getFirstVertexFragment() = 0;
    virtual moFragmentHandle getSecondVertexFragment() = 0;
    virtual moFragmentHandle getFirstPixelFragment() = 0;
    virtual moFragmentHandle getSecondPixelFragment() = 0;
    // "psFinalFragment" of "moPSFinalFragment", the last fragment of lit pixel shaders.
    virtual moFragmentHandle getFinalFragment();
    // All of the above, as the shader factory takes them.
    moMaterialFragments getFragments();

    void setUsesLight(bool usesLight);
    bool usesLight() const { return usesLight_; }
    // True when a current scene exists, its lighting is enabled and this
    // material uses the light.
    bool isLit() const;

    bool queued = false;

protected:
    bool usesLight_ = false;
    moFragmentHandle finalFragment_ = nullptr;
};

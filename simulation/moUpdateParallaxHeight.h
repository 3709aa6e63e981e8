#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "math/moMatrix.h"
#include "render/moOverlayPass.h"

#include <vector>

class moConstantTable;
class moDeviceShader;
class moDeviceSurface;
class moMaterialParallax;
class moMesh;
class moNode;
class moSwarmTransformation;
class moTexture;

// Paints the height map of the parallax floor "parallaxboden" every frame: a
// dark noise base and, while running, one soft spot under each source (a
// swarm member) at map position (x / 100, -z / 100), so that the members seem
// to press dents into the floor.
class moUpdateParallaxHeight : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moUpdateParallaxHeight, moACommand)

public:
    moUpdateParallaxHeight();
    ~moUpdateParallaxHeight() override;
    moUpdateParallaxHeight(const moUpdateParallaxHeight&) = delete;
    moUpdateParallaxHeight& operator=(const moUpdateParallaxHeight&) = delete;

    void handleEvent(moManagerEvent* event) override;
    void execute() override;

    void addSource(moSwarmTransformation* source) { sources_.push_back(source); }
    const std::vector<moSwarmTransformation*>& getSources() const { return sources_; }
    void createImpulseQuads(int count);
    int getImpulseQuadCount() const { return static_cast<int>(impulseQuads_.size()); }
    // As for the fluid: queue the step (once) and keep it re-queuing.
    void start(bool nextFrame);
    void stop() { running_ = false; }
    // Sets the flag without queueing (for a command queued by its owner).
    void setKeepRunning(bool run) { running_ = run; }
    bool isRunning() const { return running_; }
    moDeviceSurface* getHeightSurface() const { return heightSurface_; }

private:
    bool running_ = false;
    std::vector<moSwarmTransformation*> sources_;
    std::vector<moMesh*> impulseQuads_;
    moMesh* baseQuad_ = nullptr;
    moTexture* noise_ = nullptr;
    moTexture* circle_ = nullptr;
    moMatrix transMat_;
    moShaderPair shaders_;
    moNode* floor_ = nullptr;
    moMaterialParallax* floorMaterial_ = nullptr;
    moDeviceSurface* heightSurface_ = nullptr;
};

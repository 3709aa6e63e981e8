#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "math/moVec3.h"
#include "render/device/moDeviceTypes.h"
#include "render/device/moFragmentLinker.h"

#include <vector>

class moConstantTable;
class moDeviceShader;
class moMesh;
class moTexture;

// One impulse of a fluid step: a grid cell, a force (x and y are used) and
// an ink colour (red, green, blue).
struct moFluidImpulse {
    int x = 0;
    int y = 0;
    moVec3 force;
    moVec3 color;
};

// A two-dimensional incompressible fluid on the GPU that carries an ink
// image: semi-Lagrangian advection, Jacobi iterations for the viscous
// diffusion and the pressure, subtraction of the pressure gradient; one step
// per frame in the current scene's update queue while running. Velocity
// (two floats) and pressure (one float) live in grid-sized render targets,
// the ink in the owner's colour textures; every field is a ping-pong pair
// whose first member holds the newest field after every pass.
class moSimulateFluid : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moSimulateFluid, moACommand)

public:
    static constexpr float dt = 0.056f;

    moSimulateFluid();
    ~moSimulateFluid() override;
    moSimulateFluid(const moSimulateFluid&) = delete;
    moSimulateFluid& operator=(const moSimulateFluid&) = delete;

    void handleEvent(moManagerEvent* event) override;
    // One step of the simulation.
    void execute() override;

    // Creates the grid's fields (once); refuses sizes no texture can have.
    void setGridSize(int width, int height);
    // Clears both members of the velocity, ink and pressure pairs to 0.
    void clearFields();
    // The owner's ink textures; the base image is copied into the ink at once.
    void setInkTextures(moTexture* base, moTexture* ink, moTexture* inkSpare);
    void setImpulseRadius(float radius) { impulseRadius_ = radius; }
    float getImpulseRadius() const { return impulseRadius_; }
    // Ink splats into 8-bit ink are drawn only over the pixels they can
    // change (on by default; the ink comes out the same either way), where
    // the ink has fewer than 7.5 pixels a grid cell. Off, every splat is
    // drawn over the whole field.
    void setSplatsClipped(bool clipped) { splatsClipped_ = clipped; }
    // The impulses' forces are added up to 64 in a pass (on by default; the
    // velocity comes out the same). Off, each takes a pass of its own.
    void setForcesBatched(bool batched) { forcesBatched_ = batched; }
    // Queues an impulse for the next step; one outside the grid is dropped.
    void addImpulse(int x, int y, const moVec3& force, const moVec3& color);
    void start(bool nextFrame);
    void stop() { running_ = false; }
    bool isRunning() const { return running_; }

    moTexture* getPressureTexture() const { return pressure_; }
    moTexture* getInkTexture() const { return ink_; }
    moTexture* getVelocityTexture() const { return velocity_; }
    const std::vector<moFluidImpulse>& getImpulses() const { return impulses_; }
    int getIterations() const { return iterations_; }
    // What the diffusion sends as "alpha" and "rBeta" for the grid and viscosity.
    float getDiffusionAlpha() const { return diffusionAlpha_; }
    float getDiffusionRBeta() const { return diffusionRBeta_; }

    // Clears `into` to ARGB 0x64000000 and draws `from` over it.
    void copy(moTexture* into, moTexture* from, bool keepTarget);

    // The constant tables of the stages (for tests): 0 advect, 1 jacobi,
    // 2 add force, 3 add ink, 4 divergence, 5 gradient, 6 copy, 7 boundaries,
    // 8 add forces (batched).
    moConstantTable* getStageConstants(int stage) const;

private:
    enum Stage {
        advect,
        jacobi,
        addForce,
        addInk,
        divergence,
        gradient,
        copyStage,
        boundaries,
        addForcesBatched
    };
    static constexpr int stageCount = 9;

    struct Shader {
        moFragmentHandle fragment = nullptr;
        moDeviceShader* shader = nullptr;
        moConstantTable* constants = nullptr;
    };

    void linkShaders();
    void createQuad();
    bool createGrid();
    // Binds the stage, the output's surface as render target 0 and draws.
    void beginPass(Stage stage);
    void bind(Stage stage, const char* sampler, moTexture* texture, bool linear);
    void draw(moTexture* into);
    // Draws into `into` only within `pixels` of it.
    void drawWithin(moTexture* into, const RECT& pixels);
    // The pixels of the ink an ink splat can change; false when it can
    // change none. `whole` says that they are the whole field.
    bool splatPixels(const moFluidImpulse& impulse, RECT& pixels, bool& whole) const;
    void splatInk(const moFluidImpulse& impulse);
    // The impulses' forces into the velocity: in batches, or a pass each.
    void addForces();
    void addForcesOneByOne();
    void advectInto(moTexture* source, moTexture* into);
    enum Complaint { noGrid, noInk };
    // Says once per kind what keeps the step from running.
    void complainOnce(Complaint kind);

    bool running_ = false;
    bool resetPending_ = true;
    bool cleared_ = false;
    bool splatsClipped_ = true;
    bool forcesBatched_ = true;
    float gridWidth_ = -1.0f;
    float gridHeight_ = -1.0f;
    float viscosity_ = 1.0e-6f;
    float impulseRadius_ = 1.0e-4f;
    float invDim_[2] = {0.0f, 0.0f};
    float diffusionAlpha_ = 0.0f;
    float diffusionRBeta_ = 0.0f;
    int iterations_ = 41;
    moTexture* velocity_ = nullptr;
    moTexture* velocitySpare_ = nullptr;
    moTexture* pressure_ = nullptr;
    moTexture* pressureSpare_ = nullptr;
    moTexture* baseInk_ = nullptr;
    moTexture* ink_ = nullptr;
    moTexture* inkSpare_ = nullptr;
    std::vector<moFluidImpulse> impulses_;
    Shader vertex_;
    Shader stages_[stageCount];
    moMesh* quad_ = nullptr;
    unsigned complaints_ = 0; // one bit per kind of problem already reported
};

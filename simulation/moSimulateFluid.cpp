/*
 * Simulates a 2D fluid on the graphics device by drawing a quad through one pixel shader per
 * stage. Velocity, pressure and ink each have a pair of textures: a pass reads the first, draws
 * into the spare, and the pointers are swapped so that the first holds the newest field. A step
 * advects and diffuses the velocity, applies the queued impulses, removes divergence through a
 * pressure solve and carries the ink along. The grid size and ink textures must be set before a
 * step can do anything. While running, each step queues the next one.
 */
#include "simulation/moSimulateFluid.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moKeepDrawing.h"
#include "render/moShaderFactory.h"
#include "render/moTexture.h"
#include "scene/moScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

struct StageFiles {
    const char* name;     // logged after linking
    const char* fragment; // fragment name
    const char* file;     // effect file
};

// linkShaders puts row i into stages_[i], and the passes index stages_ by Stage, so the rows must
// stand in the order of that enumeration.
constexpr StageFiles stageFiles[] = {
    {"advect", "fluidAdvectPS", "moPSFluidAdvect"},
    {"jacobi", "fluidJacobiPS", "moPSFluidJacobi"},
    {"addForce", "fluidAddForcePS", "moPSFluidAddForce"},
    {"addInk", "fluidAddInkPS", "moPSFluidAddInk"},
    {"divergence", "fluidDivergencePS", "moPSFluidDivergence"},
    {"gradient", "fluidGradientPS", "moPSFluidGradient"},
    {"copy", "fluidCopyAdvectPS", "moPSFluidCopy"},
    {"boundaries", "fluidBoundariesPS", "moPSFluidBoundaries"},
    {"addForces", "fluidAddForcesPS", "moPSFluidAddForce"},
};

// Impulses one batched force pass takes (the shader's array).
constexpr std::size_t forcesPerPass = 64;

// A null table is skipped, which lets callers pass a stage's constants unchecked.
void setVector2(moConstantTable* table, const char* name, float x, float y) {
    if (table == nullptr)
        return;
    const float values[2] = {x, y};
    table->SetFloatArray(name, values, 2);
}

} // namespace

// Only registers the object; the shaders are linked when EV_INITIALIZE arrives in handleEvent.
moSimulateFluid::moSimulateFluid() {
    moManager::getInstance()->addManager(this);
}

moSimulateFluid::~moSimulateFluid() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

void moSimulateFluid::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_INITIALIZE)
        linkShaders();
}

// All stages share the one vertex shader linked first; each gets a pixel shader and a constant
// table of its own.
void moSimulateFluid::linkShaders() {
    moShaderFactory* factory = moShaderFactory::getInstance();
    vertex_.fragment = factory->getFragment("fluidVS", "moVSFluid");
    factory->linkVertexShader(&vertex_.fragment, 1, &vertex_.shader, &vertex_.constants, false);
    for (int i = 0; i < stageCount; ++i) {
        Shader& stage = stages_[i];
        stage.fragment = factory->getFragment(stageFiles[i].fragment, stageFiles[i].file);
        factory->linkPixelShader(&stage.fragment, 1, &stage.shader, &stage.constants, false);
        debugLog(stageFiles[i].name);
    }
}

moConstantTable* moSimulateFluid::getStageConstants(int stage) const {
    return stage >= 0 && stage < stageCount ? stages_[stage].constants : nullptr;
}

// Bit 1 << kind in complaints_ remembers what was logged, so a step that fails frame after frame
// writes its line once.
void moSimulateFluid::complainOnce(Complaint kind) {
    const unsigned bit = 1u << kind;
    if ((complaints_ & bit) != 0)
        return;
    complaints_ |= bit;
    debugLog(
        kind == noGrid
            ? "moSimulateFluid - no grid (setGridSize first): the step does nothing"
            : "moSimulateFluid - no ink textures (setInkTextures first): the step does nothing");
}

// Takes 2 cells up to the device's largest texture size per side, or up to 16384 without a device.
// A refused size leaves the former grid values untouched.
void moSimulateFluid::setGridSize(int width, int height) {
    moDevice* device = moActiveDevice();
    const int largest = device != nullptr ? device->GetMaxTextureSize() : 16384;
    if (width < 2 || height < 2 || width > largest || height > largest) {
        debugLog("moSimulateFluid::setGridSize - no grid of " + std::to_string(width) + " x " +
                 std::to_string(height) + " cells (2 ... " + std::to_string(largest) + ")");
        return;
    }
    gridWidth_ = static_cast<float>(width);
    gridHeight_ = static_cast<float>(height);
    invDim_[0] = 1.0f / gridWidth_;
    invDim_[1] = 1.0f / gridHeight_;
    // Weights for the diffusion's Jacobi passes: alpha is the squared cell width over viscosity
    // times dt, and rBeta is the reciprocal of alpha plus 4, one for each neighbour. An alpha of 4
    // gives an rBeta of 1 / 8. viscosity_ and dt must not be zero here.
    diffusionAlpha_ = invDim_[0] * invDim_[0] / (viscosity_ * dt);
    diffusionRBeta_ = 1.0f / (diffusionAlpha_ + 4.0f);
    if (velocity_ == nullptr)
        createGrid();
}

// Returns false while no size of at least 2 by 2 is set. The velocity pair has two float channels
// for its two components, the pressure pair one.
bool moSimulateFluid::createGrid() {
    if (gridWidth_ < 2.0f || gridHeight_ < 2.0f)
        return false;
    const int w = static_cast<int>(gridWidth_), h = static_cast<int>(gridHeight_);
    auto make = [&](D3DFORMAT format) {
        moTexture* texture = textureManager.manageObject(new moTexture());
        texture->create(w, h, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, format,
                        D3DPOOL_DEFAULT);
        return texture;
    };
    velocity_ = make(D3DFMT_G32R32F);
    velocitySpare_ = make(D3DFMT_G32R32F);
    pressure_ = make(D3DFMT_R32F);
    pressureSpare_ = make(D3DFMT_R32F);
    return true;
}

void moSimulateFluid::createQuad() {
    // One grid cell of border on every side of every target.
    const float c = 1.0f / gridWidth_;
    // Clip space is two units wide, so a border of c in texture space is 2c there. With 8 cells c
    // is 0.125, p is 0.75, d is 0.140625 and e is 0.890625: d and e each lie an eighth of a cell
    // beyond the border lines at 0.125 and 0.875. Texture v runs downwards, so the corners at -p
    // take e.
    const float p = 1.0f - 2.0f * c, d = 1.125f * c, e = 1.0f - 0.875f * c;
    const float corners[4][4] = {{-p, -p, d, e}, {p, -p, e, e}, {p, p, e, d}, {-p, p, d, d}};
    moVertex store[4];
    std::vector<moVertex*> vertices;
    for (int i = 0; i < 4; ++i) {
        store[i].setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        store[i].position.set(corners[i][0], corners[i][1], 0.0f);
        store[i].textureCoordinates[0][0] = corners[i][2];
        store[i].textureCoordinates[0][1] = corners[i][3];
        vertices.push_back(&store[i]);
    }
    quad_ = meshManager.manageObject(new moMesh());
    // Both triangles run clockwise on screen, which Direct3D's default culling keeps.
    quad_->createMesh(vertices, {0, 3, 1, 1, 3, 2});
}

// Clears both members of each pair, because the quad never draws the outermost cells and they keep
// what the clear put there. cleared_ tells execute that a later reset need not do this again.
void moSimulateFluid::clearFields() {
    if (moActiveDevice() == nullptr)
        return;
    clearRenderTargets({velocity_, velocitySpare_, ink_, inkSpare_, pressure_, pressureSpare_});
    cleared_ = true;
}

void moSimulateFluid::setInkTextures(moTexture* base, moTexture* ink, moTexture* inkSpare) {
    baseInk_ = base;
    ink_ = ink;
    inkSpare_ = inkSpare;
    // This runs outside a step, so copy is asked to put the caller's render target back.
    copy(ink_, baseInk_, true);
}

// Positions count grid cells, not ink pixels: a grid 128 wide takes x from 0 to 127. Impulses wait
// here until the next step, which empties the list even when it cannot draw.
void moSimulateFluid::addImpulse(int x, int y, const moVec3& force, const moVec3& color) {
    // Outside the grid an impulse has no cell to act on.
    if (x < 0 || y < 0 || static_cast<float>(x) >= gridWidth_ ||
        static_cast<float>(y) >= gridHeight_)
        return;
    moFluidImpulse impulse;
    impulse.x = x;
    impulse.y = y;
    impulse.force = force;
    impulse.color = color;
    impulses_.push_back(impulse);
}

// The running_ check keeps the command from being queued twice; since execute queues itself again,
// a double entry would go on stepping twice a frame. A current scene must exist.
void moSimulateFluid::start(bool nextFrame) {
    if (running_)
        return;
    moScene::getCurrentScene()->addUpdateCommand(this, nextFrame);
    running_ = true;
}

// Expects an active device; execute and copy check for one before they come here.
void moSimulateFluid::beginPass(Stage stage) {
    moDevice* device = moActiveDevice();
    device->SetVertexShader(vertex_.shader);
    device->SetPixelShader(stages_[stage].shader);
}

// Looks the sampler up by name and does nothing if the stage lacks it. A null texture unbinds the
// slot. Point filtering reads single cells exactly, linear blends between them.
void moSimulateFluid::bind(Stage stage, const char* sampler, moTexture* texture, bool linear) {
    moConstantTable* table = stages_[stage].constants;
    if (table == nullptr)
        return;
    const std::uint32_t index = table->GetSamplerIndex(sampler);
    if (index == moConstantTable::noSampler)
        return;
    moDevice* device = moActiveDevice();
    const std::uint32_t filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    device->SetTexture(index, texture != nullptr ? texture->getTexture() : nullptr);
    device->SetSamplerState(index, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(index, D3DSAMP_MINFILTER, filter);
    // Only the top level is read, although the grid textures are created with automatic mipmaps.
    device->SetSamplerState(index, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // Back-traced positions beyond the edge read the edge, not the far side.
    device->SetSamplerState(index, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(index, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// Draws with whatever shaders, constants and textures were set before. The target stays bound
// afterwards; execute restores the original one at its end.
void moSimulateFluid::draw(moTexture* into) {
    if (into == nullptr || into->getSurface() == nullptr || quad_ == nullptr)
        return;
    moActiveDevice()->SetRenderTarget(0, into->getSurface());
    quad_->draw();
}

void moSimulateFluid::drawWithin(moTexture* into, const RECT& pixels) {
    if (into == nullptr || into->getSurface() == nullptr || quad_ == nullptr)
        return;
    moDevice* device = moActiveDevice();
    device->SetRenderTarget(0, into->getSurface()); // resets the scissor rectangle
    device->SetScissorRect(&pixels);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    quad_->draw();
    // Switched off again so that the next whole draw is not cut to this rectangle.
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

// Works out which ink pixels a splat can change. False means none; otherwise pixels is the area to
// draw and whole tells whether that is the full surface. Where the limits derived below do not
// hold, the full surface is returned.
bool moSimulateFluid::splatPixels(const moFluidImpulse& impulse, RECT& pixels, bool& whole) const {
    const moDeviceSurface* surface = ink_->getSurface();
    const int width = surface->getWidth(), height = surface->getHeight();
    pixels = RECT{0, 0, width, height};
    whole = true;
    const D3DFORMAT format = surface->getFormat();
    const bool eightBit = format == D3DFMT_A8R8G8B8;
    // Written as a negated comparison, the radius test also turns away NaN.
    if (!splatsClipped_ || !eightBit || !(impulseRadius_ > 0.0f))
        return true;
    // The fluid's quad lies an eighth of a grid cell off its texture
    // coordinates: ink pixel x reads texel floor(x + size / (8 * cells)).
    // Only where that is x itself, clear of the next texel, is a splat drawn
    // over part of the ink and copied back the same as one drawn whole (a
    // whole one moves every pixel it reads from another).
    auto readsItself = [](int size, float cells) {
        // Ink 512 wide on 128 cells gives 0.5 and passes; 1024 wide gives 1.0 and is drawn whole.
        // The limit equals 7.5 ink pixels per cell.
        return static_cast<double>(size) / (8.0 * static_cast<double>(cells)) <= 0.9375;
    };
    if (!readsItself(width, gridWidth_) || !readsItself(height, gridHeight_))
        return true;
    // A splat adds colour * exp(-d^2 / radius). The target stores 8 bits a
    // channel, rounded to the nearest level, so where the largest channel
    // adds less than a quarter of a level the pixel comes out as it was:
    // beyond d^2 = radius * ln(4 * 255 * largest).
    const double largest = std::max(
        {std::fabs(impulse.color.x), std::fabs(impulse.color.y), std::fabs(impulse.color.z)});
    const double levels = 4.0 * 255.0 * largest;
    if (std::isnan(levels))
        return true;
    // A largest channel of 1 / 1020 or less adds at most a quarter of a level even at the centre.
    // Leaving here also keeps the logarithm below positive.
    if (levels <= 1.0)
        return false; // no pixel changes
    // For example, a largest channel of 1 gives levels 1020 and a logarithm of about 6.93; with a
    // radius of 0.001 the reach is about 0.083. An impulse at cell 64 of 128 on ink 512 wide then
    // covers pixels 211 up to, but not including, 301.
    const double reach = std::sqrt(impulseRadius_ * std::log(levels));
    // Pixel i's splat position is (i + 0.5) / size; a pixel more on each side.
    const double u = static_cast<double>(impulse.x) / gridWidth_;
    const double v = static_cast<double>(impulse.y) / gridHeight_;
    auto from = [](double centre, double r, int size) {
        return static_cast<int>(std::clamp(std::floor((centre - r) * size - 0.5) - 1.0, 0.0,
                                           static_cast<double>(size)));
    };
    // The added 2 is the one pixel of margin plus one more because a rectangle's right and bottom
    // edges are exclusive.
    auto to = [](double centre, double r, int size) {
        return static_cast<int>(
            std::clamp(std::ceil((centre + r) * size - 0.5) + 2.0, 0.0, static_cast<double>(size)));
    };
    pixels = RECT{from(u, reach, width), from(v, reach, height), to(u, reach, width),
                  to(v, reach, height)};
    if (pixels.left >= pixels.right || pixels.top >= pixels.bottom)
        return false;
    whole = pixels.left == 0 && pixels.top == 0 && pixels.right == width && pixels.bottom == height;
    return true;
}

// Expects the addInk shaders and impulseRadius to be set already, and leaves that stage active on
// every path, so execute can call it in a loop. A whole splat swaps the ink pair; a clipped one
// does not.
void moSimulateFluid::splatInk(const moFluidImpulse& impulse) {
    RECT pixels{};
    bool whole = true;
    if (!splatPixels(impulse, pixels, whole))
        return;
    moConstantTable* ink = stages_[addInk].constants;
    bind(addInk, "aTex", ink_, false);
    setVector2(ink, "impulsePos", static_cast<float>(impulse.x) / gridWidth_,
               static_cast<float>(impulse.y) / gridHeight_);
    if (ink != nullptr) {
        const float colour[3] = {impulse.color.x, impulse.color.y, impulse.color.z};
        ink->SetFloatArray("inkColor", colour, 3);
    }
    if (whole) {
        draw(inkSpare_);
        std::swap(ink_, inkSpare_);
        return;
    }
    // Only the splat's pixels are drawn into the spare; they are copied back,
    // so that the ink stays whole in its first member.
    drawWithin(inkSpare_, pixels);
    beginPass(copyStage);
    bind(copyStage, "tex", inkSpare_, false);
    drawWithin(ink_, pixels);
    beginPass(addInk);
}

// Costs one draw and one swap per impulse. dt and the radius are the same for all of them and are
// set once.
void moSimulateFluid::addForcesOneByOne() {
    beginPass(addForce);
    moConstantTable* force = stages_[addForce].constants;
    if (force != nullptr) {
        force->SetFloat("dt", dt);
        force->SetFloat("impulseRadius", impulseRadius_);
    }
    for (const moFluidImpulse& impulse : impulses_) {
        bind(addForce, "u", velocity_, false);
        setVector2(force, "force", impulse.force.x, impulse.force.y);
        setVector2(force, "impulsePos", static_cast<float>(impulse.x) / gridWidth_,
                   static_cast<float>(impulse.y) / gridHeight_);
        draw(velocitySpare_);
        std::swap(velocity_, velocitySpare_);
    }
}

void moSimulateFluid::addForces() {
    // Each pass adds its splats in order to what it reads, as that many
    // passes of one splat do. The field may end in the other member of the
    // pair than one by one; their one-cell borders are never drawn and hold
    // the same zeros from the clear.
    beginPass(addForcesBatched);
    moConstantTable* table = stages_[addForcesBatched].constants;
    if (table != nullptr) {
        table->SetFloat("dt", dt);
        table->SetFloat("impulseRadius", impulseRadius_);
    }
    std::vector<dx::Vec4> batch;
    for (std::size_t first = 0; first < impulses_.size(); first += forcesPerPass) {
        // With 64 to a pass, 150 impulses make batches of 64, 64 and 22. Each entry holds the
        // position as a fraction of the grid in x and y, so cell 32 of 128 becomes 0.25, and the
        // force in z and w.
        const std::size_t last = std::min(impulses_.size(), first + forcesPerPass);
        batch.clear();
        for (std::size_t i = first; i < last; ++i) {
            const moFluidImpulse& impulse = impulses_[i];
            batch.push_back({static_cast<float>(impulse.x) / gridWidth_,
                             static_cast<float>(impulse.y) / gridHeight_, impulse.force.x,
                             impulse.force.y});
        }
        if (table != nullptr) {
            // The last batch may be shorter than the shader's array, so the number of filled
            // entries goes along with it.
            table->SetInt("impulseCount", static_cast<int>(batch.size()));
            table->SetVectorArray("impulses", batch.data(),
                                  static_cast<std::uint32_t>(batch.size()));
        }
        bind(addForcesBatched, "u", velocity_, false);
        draw(velocitySpare_);
        std::swap(velocity_, velocitySpare_);
    }
}

// Carries source along the current velocity. The traced-back position usually falls between cells,
// hence the linear filter on source. into must be neither source nor velocity_, since a pass
// cannot read the texture it draws into; the caller swaps the pair afterwards.
void moSimulateFluid::advectInto(moTexture* source, moTexture* into) {
    beginPass(advect);
    moConstantTable* table = stages_[advect].constants;
    if (table != nullptr) {
        table->SetFloat("dt", dt);
        setVector2(table, "invDim", invDim_[0], invDim_[1]);
    }
    bind(advect, "u", velocity_, false);
    bind(advect, "x", source, true);
    draw(into);
}

// Runs one step. If the device, grid or ink is lacking it draws nothing but still queues itself
// while running, so the simulation starts by itself once they are there.
void moSimulateFluid::execute() {
    // The fields carry the flow from frame to frame.
    const moKeepDrawing keep;
    moDevice* device = moActiveDevice();
    if (quad_ == nullptr && gridWidth_ >= 2.0f)
        createQuad();
    if (velocity_ == nullptr)
        createGrid();
    const bool noFields = device == nullptr || quad_ == nullptr || velocity_ == nullptr;
    if (noFields || ink_ == nullptr || inkSpare_ == nullptr) {
        complainOnce(noFields ? noGrid : noInk);
        // Dropped so that impulses do not pile up over idle frames and all act at once later.
        impulses_.clear();
        if (running_)
            moScene::getCurrentScene()->addUpdateCommand(this, true);
        return;
    }

    moDeviceSurface* keptTarget = nullptr;
    device->GetRenderTarget(0, &keptTarget);
    // The quad has depth 0 and has to reach its targets regardless of the scene's depth buffer,
    // and without writing to it.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);

    if (resetPending_) {
        // The clear wipes the ink as well, so it has to come before the copy that refills it from
        // baseInk_. That copy need not keep the target, which is already held in keptTarget.
        if (!cleared_)
            clearFields();
        copy(ink_, baseInk_, false);
        resetPending_ = false;
    }

    // Advect the velocity by itself.
    advectInto(velocity_, velocitySpare_);
    std::swap(velocity_, velocitySpare_);

    // Viscous diffusion.
    beginPass(jacobi);
    moConstantTable* jacobiTable = stages_[jacobi].constants;
    if (jacobiTable != nullptr) {
        setVector2(jacobiTable, "invDim", invDim_[0], invDim_[1]);
        jacobiTable->SetFloat("alpha", diffusionAlpha_);
        jacobiTable->SetFloat("rBeta", diffusionRBeta_);
    }
    // Each swap makes the texture just drawn the next source, so the samplers must be bound anew
    // in every pass.
    for (int i = 0; i < iterations_; ++i) {
        bind(jacobi, "x", velocity_, false);
        bind(jacobi, "b", velocity_, false);
        draw(velocitySpare_);
        std::swap(velocity_, velocitySpare_);
    }

    // Impulses: the forces, then the ink.
    if (!impulses_.empty()) {
        if (forcesBatched_)
            addForces();
        else
            addForcesOneByOne();
        beginPass(addInk);
        if (moConstantTable* ink = stages_[addInk].constants)
            ink->SetFloat("impulseRadius", impulseRadius_);
        const moTexture* inkBefore = ink_;
        for (const moFluidImpulse& impulse : impulses_)
            splatInk(impulse);
        // Drawn whole, every splat exchanged the pair: the ink ends in the
        // member it would have ended in then (the pair's one-cell borders
        // differ, and the ink's users see them).
        if ((ink_ == inkBefore) != (impulses_.size() % 2 == 0)) {
            beginPass(copyStage);
            bind(copyStage, "tex", ink_, false);
            draw(inkSpare_);
            std::swap(ink_, inkSpare_);
        }
        impulses_.clear();
    }

    // Projection: divergence, pressure from last frame's as the first guess,
    // subtraction of its gradient.
    beginPass(divergence);
    setVector2(stages_[divergence].constants, "invDim", invDim_[0], invDim_[1]);
    bind(divergence, "w", velocity_, false);
    draw(velocitySpare_); // the spare holds the divergence
    // The velocity pair must not be swapped or drawn into until the pressure loop is done, because
    // its spare is the loop's right-hand side.
    moTexture* divergenceField = velocitySpare_;
    beginPass(jacobi);
    if (jacobiTable != nullptr) {
        // In the usual Jacobi form these weights take the sum of the four neighbours, subtract the
        // divergence and divide by 4: a sum of 2 and a divergence of 0.4 give 0.4.
        jacobiTable->SetFloat("alpha", -1.0f);
        jacobiTable->SetFloat("rBeta", 0.25f);
    }
    // The divergence stays the same through the loop and is bound once; only the pressure changes
    // places.
    bind(jacobi, "b", divergenceField, false);
    for (int i = 0; i < iterations_; ++i) {
        bind(jacobi, "x", pressure_, false);
        draw(pressureSpare_);
        std::swap(pressure_, pressureSpare_);
    }
    beginPass(gradient);
    setVector2(stages_[gradient].constants, "invDim", invDim_[0], invDim_[1]);
    bind(gradient, "p", pressure_, false);
    bind(gradient, "w", velocity_, false);
    // Overwrites the divergence, which is no longer needed now that the pressure is solved.
    draw(velocitySpare_);
    std::swap(velocity_, velocitySpare_);

    // Carry the ink along.
    advectInto(ink_, inkSpare_);
    std::swap(ink_, inkSpare_);

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // The reference obtained with GetRenderTarget is given back once the target is bound again.
    if (keptTarget != nullptr) {
        device->SetRenderTarget(0, keptTarget);
        keptTarget->Release();
    }
    // Once running_ is false nothing queues another step, and the chain ends here.
    if (running_)
        moScene::getCurrentScene()->addUpdateCommand(this, true);
}

// Draws from into into through the copy stage, building the quad if no step has done so yet.
// keepTarget is for callers that have not saved the render target themselves; without it, into
// stays bound.
void moSimulateFluid::copy(moTexture* into, moTexture* from, bool keepTarget) {
    moDevice* device = moActiveDevice();
    if (device == nullptr || into == nullptr || into->getSurface() == nullptr)
        return;
    if (quad_ == nullptr) {
        if (gridWidth_ < 2.0f) {
            complainOnce(noGrid);
            return;
        }
        createQuad();
    }
    moDeviceSurface* kept = nullptr;
    if (keepTarget)
        device->GetRenderTarget(0, &kept);
    device->SetRenderTarget(0, into->getSurface());
    // The quad leaves a border undrawn, so the clear decides what those texels hold.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x64000000u, 1.0f, 0);
    beginPass(copyStage);
    bind(copyStage, "tex", from, false);
    quad_->draw();
    if (kept != nullptr) {
        device->SetRenderTarget(0, kept);
        kept->Release();
    }
}

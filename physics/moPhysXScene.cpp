/*
 * Steps a physics world along with the engine's frames and draws its debug geometry. Two commands
 * keep each other going: simulate runs at the end of a frame and queues the fetch as an update
 * command, and the fetch queues simulate again. With debug rendering on, the fetch also queues
 * renderDebug, which passes the world's geometry to the renderer. Requests in pendingForces last
 * until the next simulate, which empties the list.
 */
#include "physics/moPhysXScene.h"

#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsWorld.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceBuffer.h"
#include "render/moASchema.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <cstring>

void moCmdPhysXSimulate::execute() {
    target_->simulate();
}
void moCmdPhysXFetchResults::execute() {
    target_->fetchResults();
}
void moCmdPhysXDebugRenderer::execute() {
    target_->renderDebug();
}

moPhysXScene::moPhysXScene() {
    pendingForces.reserve(64);
}
moPhysXScene::~moPhysXScene() = default;

void moPhysXScene::setWorld(std::unique_ptr<moPhysicsWorld> world) {
    world_ = std::move(world);
}

// Having no world counts as a failure too: it is logged and null is returned, so callers must
// check.
moPhysicsActor* moPhysXScene::createActor(const moActorDesc& desc) {
    moPhysicsActor* actor = world_ != nullptr ? world_->createActor(desc) : nullptr;
    if (actor == nullptr)
        debugLog("moPhysXScene could not create Actor!");
    return actor;
}

moPhysicsJoint* moPhysXScene::createJoint(const moSphericalJointDesc& desc) {
    moPhysicsJoint* joint = world_ != nullptr ? world_->createJoint(desc) : nullptr;
    if (joint == nullptr)
        debugLog("moPhysXScene could not create Joint!");
    return joint;
}

void moPhysXScene::releaseActor(moPhysicsActor* actor) {
    if (world_ != nullptr)
        world_->releaseActor(actor);
}

void moPhysXScene::releaseJoint(moPhysicsJoint* joint) {
    if (world_ != nullptr)
        world_->releaseJoint(joint);
}

void moPhysXScene::simulate() {
    accumulator_ += frameTime;
    // No new step starts until the last one has been fetched; meanwhile the time keeps adding up.
    if (!simulating_ && accumulator_ >= stepTime) {
        int steps = 0;
        // Takes whole steps and carries the rest over: 2.5 steps' worth of time gives two steps
        // now and leaves half a step for later.
        while (accumulator_ >= stepTime) {
            accumulator_ -= stepTime;
            ++steps;
        }
        if (!forcesPaused) {
            // Scales each request by the time these steps cover, so two steps apply twice as much
            // as one.
            const float scale = static_cast<float>(steps) * stepTime;
            for (std::size_t i = 0; i < pendingForces.size(); ++i) {
                const ForceRecord& r = pendingForces[i];
                bool repeated = false;
                // An exact repeat of an earlier record, with the same actor, vector and kind, is
                // skipped, so asking twice before a step counts once.
                for (std::size_t j = 0; j < i && !repeated; ++j) {
                    const ForceRecord& e = pendingForces[j];
                    repeated = e.actor == r.actor && e.x == r.x && e.y == r.y && e.z == r.z &&
                               e.kind == r.kind;
                }
                if (repeated) {
                    debugLog("forceApplied=true");
                    continue;
                }
                const moPhysicsVec v{r.x * scale, r.y * scale, r.z * scale};
                if (r.kind == 1)
                    r.actor->addForce(v, true);
                else if (r.kind == 2)
                    r.actor->addTorque(v, true);
            }
        }
        if (world_ != nullptr) {
            // One call covers all the steps: three of them pass 0.05 seconds.
            world_->simulate(static_cast<float>(steps) / 60.0f);
            world_->flushStream();
        }
        simulating_ = true;
    }
    // Emptied even when no step ran or forces are paused, so a lasting force must be requested
    // again each frame.
    pendingForces.clear();
    fetchCommand_.setPriority(-1);
    // Queued even when no step was started, because only the fetch queues the next simulate.
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(&fetchCommand_, true);
}

void moPhysXScene::fetchResults() {
    if (simulating_) {
        if (world_ != nullptr)
            world_->fetchResults(true);
        simulating_ = false;
    }
    // Without a current scene nothing is queued, and the loop rests until simulate is queued from
    // elsewhere.
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return;
    scene->addEndOfFrameCommand(&simulateCommand_, false);
    if (debugRenderEnabled)
        scene->addUpdateCommand(&debugCommand_, false);
}

void moPhysXScene::renderDebug() {
    if (world_ != nullptr)
        debugRenderer_.setRenderable(world_->getDebugRenderable());
    if (moScene* scene = moScene::getCurrentScene())
        scene->addRenderCommand(&debugRenderer_, true);
}

namespace {
// The layout must match the vertex format set in execute: three position floats, then the colour.
struct DebugVertex {
    float x, y, z;
    std::uint32_t color;
};

// Draws through a vertex buffer that lives for this call only. An empty list returns early, and if
// the buffer can't be created the draw is skipped.
void drawVertices(moDevice& device, const std::vector<DebugVertex>& vertices, D3DPRIMITIVETYPE type,
                  std::uint32_t primitives) {
    if (primitives == 0)
        return;
    moDeviceVertexBuffer* buffer = nullptr;
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(DebugVertex));
    if (FAILED(device.CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 66, D3DPOOL_DEFAULT, &buffer)))
        return;
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    device.SetStreamSource(0, buffer, 0, sizeof(DebugVertex));
    device.DrawPrimitive(type, 0, primitives);
    // The device holds a reference to a bound stream buffer, so it is unbound before the release.
    device.SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}
} // namespace

void moPhysXDebugRenderer::execute() {
    moDevice* device = currentDevice != nullptr ? currentDevice : moActiveDevice();
    moScene* scene = moScene::getCurrentScene();
    if (renderable_ == nullptr || device == nullptr || scene == nullptr ||
        scene->getSchema() == nullptr || scene->getSchema()->getCamera() == nullptr)
        return;
    // The geometry is already in world space, so the world slot carries the whole view-projection;
    // this relies on the device's view and projection transforms being identity.
    device->SetTransform(D3DTS_WORLD,
                         &scene->getSchema()->getCamera()->getViewProjectionMatrix()->matrix);
    // Null shaders select the fixed-function pipeline, which uses the transform and vertex format
    // set here.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetTexture(0, nullptr);
    device->SetFVF(66); // position and colour
    std::vector<DebugVertex> vertices;
    for (const moDebugPoint& p : renderable_->points)
        vertices.push_back({p.p.x, p.p.y, p.p.z, p.color});
    drawVertices(*device, vertices, D3DPT_POINTLIST,
                 static_cast<std::uint32_t>(renderable_->points.size()));
    vertices.clear();
    // Each line adds two vertices, but the draw call counts lines, not vertices.
    for (const moDebugLine& l : renderable_->lines) {
        vertices.push_back({l.p0.x, l.p0.y, l.p0.z, l.color});
        vertices.push_back({l.p1.x, l.p1.y, l.p1.z, l.color});
    }
    drawVertices(*device, vertices, D3DPT_LINELIST,
                 static_cast<std::uint32_t>(renderable_->lines.size()));
    vertices.clear();
    for (const moDebugTriangle& t : renderable_->triangles) {
        vertices.push_back({t.p0.x, t.p0.y, t.p0.z, t.color});
        vertices.push_back({t.p1.x, t.p1.y, t.p1.z, t.color});
        vertices.push_back({t.p2.x, t.p2.y, t.p2.z, t.color});
    }
    drawVertices(*device, vertices, D3DPT_TRIANGLELIST,
                 static_cast<std::uint32_t>(renderable_->triangles.size()));
    // Sets fixed values rather than the ones found on entry; the shaders, texture and vertex
    // format stay as set above.
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    dx::Matrix identity;
    dx::matrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
}

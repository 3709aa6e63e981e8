// What the demo pushes every frame after its script: the swarm leader, timed
// forces, the head's slime, the swarm's gathering, the flow ink, the own
// passes' camera and the end screen.
#include "demo/moDemoScene.h"

#include "core/moGlobals.h"
#include "geometry/moVolume.h"
#include "math/moMatrix.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "render/moASchema.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moATransformation.h"
#include "scene/moScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float octopusForce = 5700.0f;
constexpr moPhysicsVec tunnelForce{13.0f, -2.5f, 0.0f};
constexpr moPhysicsVec tunnelTorqueEveryThird{1.0f, 0.4f, 0.0f};
constexpr moPhysicsVec tunnelTorque{-1.0f, -1.0f, 0.0f};
constexpr float slimeFloor = 0.007f;
constexpr int endImpulseRuns = 39;

// A truncated double as a cell index; what no int can hold is no cell.
int cellIndex(double value) {
    // Truncation goes towards zero, so a value such as -0.64 ends up in cell 0, while -1.28 gives
    // -1.
    const double cell = std::trunc(value);
    // The test is phrased positively and then negated so that NaN fails it as well. It also has to
    // come before the cast, since converting a double that int cannot hold is undefined.
    if (!(cell > -1.0e9 && cell < 1.0e9))
        return -1;
    return static_cast<int>(cell);
}

} // namespace

// Maps the 200 by 200 floor area that starts at x = 350, z = -700 onto 128 by 128 cells, after
// cutting the offsets to whole units. Position x = 450, z = -600 gives offsets 100 and 100, hence
// cell (64, 64). The result is not clamped: x = 550 gives 128.
moDemoScene::FlowCell moDemoScene::flowCell(const moVec3& position) {
    const double x = std::trunc(static_cast<double>(position.x) - 350.0);
    const double z = std::trunc(static_cast<double>(position.z) + 700.0);
    return {cellIndex(x / 200.0 * 128.0), cellIndex(z / 200.0 * 128.0)};
}

// The colour repeats every five members. Member 7 has remainder 2 and gets the mixed ink;
// remainders 3 and 4 get black, so those members push the fluid without colouring it.
moVec3 moDemoScene::flowInk(int member) {
    switch (member % 5) {
    case 0:
        return moVec3(0.025f, 0.0f, 0.0f);
    case 1:
        return moVec3(0.0f, 0.025f, 0.0f);
    case 2:
        return moVec3(0.025f, 0.025f, 0.03f);
    default:
        return moVec3(0.0f, 0.0f, 0.0f);
    }
}

// Runs after the script has fired, so a timer or switch set by an event already counts in the same
// frame. The leader is placed before the gathering call, which therefore finds this frame's
// position.
void moDemoScene::runPushes() {
    followSwarmChef();
    pushOctopi();
    pushTunnelBodies();
    decaySlime();
    if (swarmGathering)
        swarm.gatherAtLeader();
    stirFlow();
    followSceneCamera();
    endEffect.setDisTexture(endFluid.getPressureTexture());
    endEffect.setInkTexture(endFluid.getInkTexture());
    pushEndImpulses();
}

void moDemoScene::followSwarmChef() {
    moSwarmTransformation* leader = swarm.getMemberCount() > 0 ? swarm.getMember(0) : nullptr;
    if (swarmChef == nullptr || leader == nullptr || swarmChef->getTransformation() == nullptr)
        return;
    // The translation sits in the fourth row of the matrix, not in the fourth column.
    const moMatrix* world = swarmChef->getTransformation()->getMatrix();
    leader->setPosition(
        moVec3(world->matrix.m[3][0], world->matrix.m[3][1], world->matrix.m[3][2]));
}

void moDemoScene::pushOctopi() {
    if (octopusPushTimer <= 0.0f)
        return;
    // Above 19 only octopus 0 is pushed, from 19 downwards all of them. With 20 on the timer, the
    // first octopus gets about one second alone.
    const bool all = octopusPushTimer <= 19.0f;
    for (std::size_t k = 0; k < octopi.size(); ++k) {
        if (k > 0 && !all)
            break;
        moPhysicsActor* head = octopi[k] != nullptr ? octopi[k]->getHeadActor() : nullptr;
        if (head != nullptr)
            head->addForce({octopusForce, 0.0f, 0.0f}, true);
    }
    octopusPushTimer -= frameTime;
}

void moDemoScene::pushTunnelBodies() {
    if (tunnelForceTimer <= 0.0f)
        return;
    for (std::size_t i = 0; i < tunnelBodies.size(); ++i) {
        moPhysicsActor* body = tunnelBodies[i] != nullptr ? tunnelBodies[i]->getActor() : nullptr;
        if (body == nullptr)
            continue;
        body->addForce(tunnelForce, true);
        // Bodies 1, 4, 7 and so on get the other torque, so neighbours do not all tumble alike.
        body->addTorque(i % 3 == 1 ? tunnelTorqueEveryThird : tunnelTorque, true);
    }
    // Counts down even when no body exists, so the push ends on time either way.
    tunnelForceTimer -= frameTime;
}

void moDemoScene::decaySlime() {
    if (slimeTimer <= 0.0f)
        return;
    auto* head = dynamic_cast<moARenderableNode*>(volumeHead);
    if (auto* material =
            head != nullptr ? dynamic_cast<moMaterialVolume*>(head->getMaterial()) : nullptr) {
        const float factor = material->getSlimeFactor();
        // Takes off 110 percent per second of what is left: 0.5 at a frame time of 0.02 becomes
        // 0.489. A frame longer than about 0.91 s would make the value negative, which the lower
        // bound catches.
        material->setSlimeFactor(std::max(factor - factor * 1.1f * frameTime, slimeFloor));
        material->setSlimeX(material->getSlimeX() + 2.0f * frameTime);
    }
    slimeTimer -= frameTime;
}

void moDemoScene::stirFlow() {
    if (floorMaterial == nullptr || !fluidInkOn)
        return;
    if (auto* floor = dynamic_cast<moMaterialTexture*>(floorMaterial))
        floor->setTexture(fluid.getInkTexture());
    // The smaller of both counts keeps getMember within the swarm even if the two disagree.
    const int members = std::min(swarmSize, static_cast<int>(swarm.getMemberCount()));
    for (int i = 0; i < members; ++i) {
        const moSwarmTransformation* member = swarm.getMember(static_cast<unsigned>(i));
        const moVec3 v = member->getVelocity();
        const FlowCell cell = flowCell(member->getPosition());
        // The horizontal velocity is turned by a quarter: a member flying along x with speed 1
        // gives the impulse (0, 0, -300).
        fluid.addImpulse(cell.x, cell.y, moVec3(300.0f * v.z, 300.0f * v.y, -300.0f * v.x),
                         flowInk(i));
    }
}

void moDemoScene::followSceneCamera() {
    // The extra passes take the main pass's camera anew in each run, so a camera switch by the
    // script reaches them in the same frame.
    if (moASchema* mainSchema = sceneSchema()) {
        normalDepthSchema.setCamera(mainSchema->getCamera());
        motionSchema.setCamera(mainSchema->getCamera());
    }
    if (motionBlurOn)
        motionSchema.setRenderTarget(depthMotionMaterial.getVelocitySurface(), true);
    else if (ordinaryRuns_ == velocityClearRun_)
        clearVelocity();
}

void moDemoScene::pushEndImpulses() {
    if (!endImpulsesOn)
        return;
    endFluid.addImpulse(64, 90, moVec3(0.0f, -1600.0f, 0.0f), moVec3(0.0f, 0.0f, 0.0f));
    endFluid.addImpulse(110, 94, moVec3(-600.0f, 0.0f, 0.0f), moVec3(0.25f, 0.25f, 1.0f));
    endFluid.addImpulse(10, 94, moVec3(600.0f, 0.0f, 0.0f), moVec3(0.75f, 0.75f, 0.25f));
    // The test comes before the increment: counts 0 to 38 each push, which makes 39 runs, and the
    // run that finds 38 is the last.
    if (endImpulseCount >= endImpulseRuns - 1)
        endImpulsesOn = false;
    ++endImpulseCount;
}

void moDemoScene::clearVelocity() {
    clearRenderTargets(
        {depthMotionMaterial.getVelocityTexture(), depthMotionMaterial.getPrevVelocityTexture()});
}

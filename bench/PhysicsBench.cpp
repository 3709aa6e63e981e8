// The two heavy physics parts of the demo: five octopi (485 bodies, 480
// joints) dropped onto a slab, and the 488-cube shell released onto its slab.
// Prints a stability report (fastest body, worst joint separation after 10 s),
// then benchmarks one step through the engine's layer and one step of the bare
// library loop on a copy with the same bodies, alternating in rounds; the
// median ratio and its spread are printed.
#include "BenchSupport.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "math/moMatrix.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsJoint.h"
#include "physics/moPhysicsWorld.h"
#include "scene/moScene.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr float step = 1.0f / 60.0f;

moPhysicsActor* slab(moPhysXScene* physics, moPhysicsVec halfExtents, moPhysicsVec at) {
    moActorDesc desc;
    moShapeDesc box;
    box.dimensions = halfExtents;
    desc.shapes.push_back(box);
    desc.globalPose.t = at;
    return physics->createActor(desc);
}

// A part of the demo in a physics scene of its own.
struct Part {
    moScene scene;
    moPhysXScene* physics = nullptr;
    std::vector<std::unique_ptr<moOctopus>> octopi;
    std::vector<moPhysicsActor*> bodies;  // the dynamic ones
    std::vector<moPhysicsActor*> release; // held kinematic until released
    std::vector<moPhysicsJoint*> joints;

    Part() {
        scene.execute();
        moCommandQueue& main = moManager::getInstance()->getMainQueue();
        main.swapQueues();
        main.clearCurrent();
        physics =
            moPhysXManager::getInstance()->createPhysicsScene(moSceneDesc{{0, -9.81f, 0}}, &scene);
        physics->getWorld()->setDefaultMaterial(0.5f, 0.5f, 0.5f);
    }
    void releaseAll() {
        for (moPhysicsActor* a : release) {
            a->clearBodyFlag(moBodyKinematic);
            a->wakeUp(1.0f);
        }
    }
    // One frame of 1/60 s through the engine's commands.
    void frame() {
        frameTime = step;
        physics->simulate();
        physics->fetchResults();
    }
};

std::unique_ptr<Part> octopusPart() {
    auto part = std::make_unique<Part>();
    slab(part->physics, {50, 1, 50}, {0, -0.5f, 0});
    const float heads[5][3] = {{-24, 14, 0}, {-12, 16, 12}, {0, 14, 0}, {12, 16, -12}, {24, 14, 0}};
    for (const auto& h : heads) {
        auto octopus = std::make_unique<moOctopus>();
        octopus->build(&part->scene, moVec3(h[0], h[1], h[2]));
        octopus->getHeadActor()->raiseBodyFlag(moBodyKinematic);
        part->release.push_back(octopus->getHeadActor());
        part->bodies.push_back(octopus->getHeadActor());
        for (moOctopus::Segment* first : octopus->getArms()) {
            for (moOctopus::Segment* s = first; s != nullptr; s = s->next) {
                part->bodies.push_back(s->actor);
                part->joints.push_back(s->joint);
            }
        }
        part->octopi.push_back(std::move(octopus));
    }
    return part;
}

std::unique_ptr<Part> cubePart() {
    auto part = std::make_unique<Part>();
    slab(part->physics, {620, 10, 600}, {0, -10, 0});
    moMatrix w;
    w.setIdentity();
    w.rotateX(2.34f);
    w.rotateY(0.213f);
    w.translate(0, 12, 0);
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k) {
                if (i != 0 && i != 9 && j != 0 && j != 9 && k != 0 && k != 9)
                    continue; // one cube thick
                moVec3 p;
                w.transformPoint(p, moVec3(i - 4.5f, j - 4.5f, k - 4.5f));
                moActorDesc desc;
                moShapeDesc box;
                box.dimensions = {0.5f, 0.5f, 0.5f};
                desc.shapes.push_back(box);
                desc.density = 5;
                desc.hasBody = true;
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c)
                        desc.globalPose.m[r][c] = w.matrix.m[c][r];
                }
                desc.globalPose.t = {p.x, p.y, p.z};
                moPhysicsActor* cube = part->physics->createActor(desc);
                cube->raiseBodyFlag(moBodyKinematic);
                part->bodies.push_back(cube);
                part->release.push_back(cube);
            }
        }
    }
    return part;
}

float length(const moPhysicsVec& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void stabilityReport(const char* name, Part& part) {
    for (int i = 0; i < 30; ++i)
        part.frame(); // held
    part.releaseAll();
    float fastest = 0, worstJoint = 0, worstJointAtEnd = 0;
    for (int i = 0; i < 600; ++i) { // 10 s
        part.frame();
        for (moPhysicsActor* a : part.bodies)
            fastest = std::max(fastest, length(a->getLinearVelocity()));
        for (moPhysicsJoint* j : part.joints) {
            const moPhysicsVec a = j->getGlobalAnchor(0), b = j->getGlobalAnchor(1);
            const float gap = length({a.x - b.x, a.y - b.y, a.z - b.z});
            worstJoint = std::max(worstJoint, gap);
            if (i == 599)
                worstJointAtEnd = std::max(worstJointAtEnd, gap);
        }
    }
    float restingSpeed = 0;
    for (moPhysicsActor* a : part.bodies)
        restingSpeed = std::max(restingSpeed, length(a->getLinearVelocity()));
    std::printf("%s: %zu bodies, %zu joints: fastest body %.2f m/s, after 10 s fastest %.3f m/s, "
                "worst joint separation %.4f (at 10 s %.4f)\n",
                name, part.bodies.size(), part.joints.size(), fastest, restingSpeed, worstJoint,
                worstJointAtEnd);
}

// Releases the part and lets it fall for half a second, where it is busiest.
void settle(Part& part) {
    for (int i = 0; i < 5; ++i)
        part.frame();
    part.releaseAll();
    for (int i = 0; i < 30; ++i)
        part.frame();
}

// Parts stay alive to the end: the physics manager finds a physics scene by
// its engine scene's address, which a later part could otherwise reuse.
std::vector<std::unique_ptr<Part>> parts;

Part& keep(std::unique_ptr<Part> part) {
    parts.push_back(std::move(part));
    return *parts.back();
}

// A step through our layer and a bare Bullet step of a second, identical
// part, alternating in rounds.
void Step(benchmark::State& state, std::unique_ptr<Part> (*make)()) {
    Part* layer = &keep(make());
    Part* bare = &keep(make());
    settle(*layer);
    settle(*bare);
    btDiscreteDynamicsWorld& world = bare->physics->getWorld()->native();
    auto ours = [&] { layer->frame(); };
    auto bullet = [&] { world.stepSimulation(step, 0, step); };
    for (auto _ : state)
        reportRounds(state, compareInRounds(15, 20, ours, bullet));
}

BENCHMARK_CAPTURE(Step, octopi, octopusPart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Step, cubes, cubePart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    stabilityReport("five octopi", keep(octopusPart()));
    stabilityReport("488 cubes", keep(cubePart()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

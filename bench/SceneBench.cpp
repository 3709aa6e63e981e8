// One frame of a large scene: 10,000 renderable nodes under 100 groups, 1,000
// of them animated (nine curves each, looping), culling for one camera.
// Reports ns per node and heap allocations per steady frame.
#include "behaviour/moSwarmManager.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moRandom.h"
#include "core/moResourceManagers.h"
#include "math/moAnimationCurve.h"
#include "scene/moARenderableNode.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "support/CountingAllocator.h"
#include "support/SceneFrames.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each call builds its own scene, so set-up and warm-up repeat whenever the library calls it again
// with another iteration count. Only the manager updates inside the state loop are timed.
void SceneFrame(benchmark::State& state) {
    // With 100 leaves per group, every tenth index (0, 10 up to 90) is animated: 10 per group,
    // 1,000 in all.
    constexpr int groups = 100, perGroup = 100, animatedEvery = 10;
    auto scene = std::make_unique<moScene>();
    std::vector<std::unique_ptr<moNode>> nodes;
    std::vector<std::unique_ptr<moATransformation>> transformations;
    // One curve serves all nine channels of every animated leaf. Its keys run from 0 to 100,
    // matching the end frame set below, with values cycling from 0 to 6; the last key holds 100 %
    // 7 = 2.
    moAnimationCurve curve;
    for (int k = 0; k <= 100; ++k)
        curve.addKey(static_cast<float>(k), static_cast<float>(k % 7));
    for (int g = 0; g < groups; ++g) {
        auto group = std::make_unique<moNode>();
        auto groupTransformation = std::make_unique<moStdTransformation>();
        group->setTransformation(groupTransformation.get());
        scene->getRootNode()->addChild(group.get());
        for (int i = 0; i < perGroup; ++i) {
            auto leaf = std::make_unique<moEmptyRenderable>();
            std::unique_ptr<moATransformation> t;
            if (i % animatedEvery == 0) {
                auto animated = std::make_unique<moAnimatedTransformation>();
                for (int c = 0; c < 9; ++c)
                    animated->setCurve(static_cast<moAnimatedTransformation::Channel>(c), &curve);
                animated->setEndFrame(100);
                animated->setFrameRate(30);
                scene->addUpdateCommand(animated->getPlayLoopCommand(), false);
                t = std::move(animated);
            } else {
                t = std::make_unique<moStdTransformation>();
            }
            leaf->setTransformation(t.get());
            group->addChild(leaf.get());
            // Moving the pointers into the vectors leaves the objects where they are, so the raw
            // pointers given out above stay valid, even when a vector grows.
            nodes.push_back(std::move(leaf));
            transformations.push_back(std::move(t));
        }
        nodes.push_back(std::move(group));
        transformations.push_back(std::move(groupTransformation));
    }
    moCamera camera;
    moNoFrustumCulling culling;
    culling.setCamera(&camera);
    moCullEveryFrame cull(scene.get(), &culling);
    scene->addUpdateCommand(&cull, false);
    // Every world matrix once, as the set-up does after loading.
    scene->getRootNode()->getTransformation()->scheduleUpdate(scene.get(), false);
    moManager* manager = moManager::getInstance();
    manager->addCommand(scene.get(), false);
    frameTime = 1.0f / 60.0f;
    // Warm-up frames let storage that is kept between frames, such as the command heaps, grow
    // before allocations are counted.
    for (int warm = 0; warm < 5; ++warm)
        manager->update();

    const long before = allocationCount.load();
    for (auto _ : state)
        manager->update();
    const long allocated = allocationCount.load() - before;
    // 100 * 100 leaves plus 100 groups make 10,100 nodes; the scene's root is not counted.
    const double nodeCount = groups * perGroup + groups;
    // The rate is nodes per second, and inverting it gives seconds per node, printed with a unit
    // prefix. A frame of 1.01 ms over 10,100 nodes would show as 100n.
    state.counters["ns_per_node"] =
        benchmark::Counter(nodeCount * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocated) / static_cast<double>(state.iterations());
    // This extra pass runs after the allocation difference is taken, so it affects neither that
    // figure nor the timing.
    culling.execute(); // the list one frame's culling makes (emptied at each frame's end)
    state.counters["visible"] = static_cast<double>(camera.visibleNodes.size());
    // Take the scene out of the main queue before it is destroyed.
    manager->getMainQueue().swapQueues();
    // The swap has moved commands waiting for the next frame into the current heap and emptied the
    // other one, so this clear leaves both empty. The queue holds plain pointers, which would
    // outlive the scene.
    manager->getMainQueue().clearCurrent();
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMicrosecond);

// One step of the demo's flock: 100 members, 15 obstacles, a 10 x 10 x 10 grid.
void SwarmStep(benchmark::State& state) {
    // The same seed before every run gives each repetition the same random sequence.
    setFixedRandomSeed(99);
    frameTime = 1.0f / 60.0f;
    {
        // The inner block destroys the swarm before the shared transformation manager is cleaned
        // up below.
        moSwarmManager swarm;
        swarm.init(moVec3(40, 40, 40), 10, 10, 10, 100);
        // Obstacle centres lie on the x axis 5 units apart, from -35 for i = 0 to 35 for i = 14.
        for (int i = 0; i < 15; ++i)
            swarm.addObstacle(moVec3(static_cast<float>(i * 5 - 35), 0, 0), 4, 1);
        for (int warm = 0; warm < 10; ++warm)
            swarm.execute();
        const long before = allocationCount.load();
        for (auto _ : state)
            swarm.execute();
        state.counters["allocations_per_step"] =
            static_cast<double>(allocationCount.load() - before) /
            static_cast<double>(state.iterations());
    }
    transformationManager.cleanUpMemory();
    clearFixedRandomSeed();
}
// Five repetitions are run, and only their aggregates, such as mean and median, are printed.
BENCHMARK(SwarmStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

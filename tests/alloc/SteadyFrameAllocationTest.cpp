// Counts heap allocations over steady frames of the manager and its queues.
// Built as its own program because it replaces the global operator new
// (support/CountingAllocator.h).
#include "core/moCommandQueue.h"
#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "core/moIManagerListener.h"
#include "core/moManager.h"
#include "math/moAnimationCurve.h"
#include "scene/moARenderableNode.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "support/CountingAllocator.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Re-inserts itself every frame into the queue it belongs to.
class Recurring : public moACommand {
public:
    explicit Recurring(moCommandQueue* home) : home_(home) {}
    void execute() override {
        // Only commands given a helper do this, so a queue also grows while it is being executed.
        if (helper != nullptr)
            home_->addCommand(helper, false); // a same-frame insertion
        home_->addCommand(this, true);
    }
    moACommand* helper = nullptr;

private:
    moCommandQueue* home_;
};

// Does not re-insert itself, so it runs again only when its owner adds it in a later frame.
class Once : public moACommand {
public:
    void execute() override {}
};

// A nested queue driven the way a scene drives its queues.
class SceneLike : public moACommand {
public:
    void execute() override {
        // Commands that re-insert themselves while this runs are meant for the next frame. The
        // commands just run are cleared before the swap, so that they are not carried over beside
        // the re-inserted ones.
        queue.execute();
        queue.clearCurrent();
        queue.swapQueues();
        moManager::getInstance()->addCommand(this, true);
    }
    moCommandQueue queue;
};

struct CountingListener : moIManagerListener {
    void handleEvent(moManagerEvent* event) override { seen += event->getEventId(); }
    // Sum of the event ids, so it equals the number of events only while each id is 1.
    long seen = 0;
};

} // namespace

// The commands, helpers and listeners are held by unique_ptr because the queues and the manager
// are given raw addresses, which must stay put while the vectors grow. Even commands go to the
// manager's main queue and odd ones to the nested queue, 100 each.
TEST(SteadyFrame, ManagerAndQueuesAllocateNothing) {
    moManager* manager = moManager::getInstance();
    std::vector<std::unique_ptr<Recurring>> commands;
    std::vector<std::unique_ptr<Once>> helpers;
    SceneLike scene;
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < 40; ++i) {
        listeners.push_back(std::make_unique<CountingListener>());
        manager->addManager(listeners.back().get());
    }
    for (int i = 0; i < 200; ++i) {
        moCommandQueue* home = i % 2 == 0 ? &manager->getMainQueue() : &scene.queue;
        commands.push_back(std::make_unique<Recurring>(home));
        // Spreads the priorities over -11 to 11 in a mixed order: i = 0, 1, 2 give -11, -4, 3.
        // With 200 commands and 23 values, many share a priority.
        commands.back()->setPriority((i * 7919) % 23 - 11);
        if (i % 5 == 0) {
            helpers.push_back(std::make_unique<Once>());
            commands.back()->helper = helpers.back().get();
        }
        home->addCommand(commands.back().get(), false);
    }
    manager->addCommand(&scene, false);

    for (int frame = 0; frame < 5; ++frame) // heaps grow to their working size
        manager->update();
    const long before = allocationCount.load();
    // Nothing but updates belongs between the two readings, since the counter sees allocations
    // made anywhere in the program.
    for (int frame = 0; frame < 200; ++frame)
        manager->update();
    EXPECT_EQ(allocationCount.load() - before, 0);
    // 5 warm-up frames and 200 counted ones, each adding an id of 1.
    EXPECT_EQ(listeners.front()->seen, 205); // EV_FRAME_END is 1

    // The manager is a shared instance that outlives this test, so it must not keep pointers to
    // the listeners, commands and scene destroyed at its end.
    for (auto& l : listeners)
        manager->removeManager(l.get());
    manager->getMainQueue().swapQueues();
    manager->getMainQueue().clearCurrent();
}

TEST(SteadyFrame, AnimatedSceneWithCullingAllocatesNothing) {
    moScene scene;
    moAnimationCurve curve;
    for (int k = 0; k <= 30; ++k)
        curve.addKey(static_cast<float>(k), static_cast<float>(k));
    std::vector<std::unique_ptr<moEmptyRenderable>> leaves;
    std::vector<std::unique_ptr<moAnimatedTransformation>> animated;
    moNode group;
    moStdTransformation groupTransformation;
    group.setTransformation(&groupTransformation);
    scene.getRootNode()->addChild(&group);
    for (int i = 0; i < 300; ++i) {
        leaves.push_back(std::make_unique<moEmptyRenderable>());
        animated.push_back(std::make_unique<moAnimatedTransformation>());
        // One curve serves all nine channels of each of the 300 transformations.
        for (int c = 0; c < 9; ++c)
            animated.back()->setCurve(static_cast<moAnimatedTransformation::Channel>(c), &curve);
        animated.back()->setEndFrame(30);
        animated.back()->setFrameRate(30);
        leaves.back()->setTransformation(animated.back().get());
        group.addChild(leaves.back().get());
        scene.addUpdateCommand(animated.back()->getPlayLoopCommand(), false);
    }
    moCamera camera;
    moNoFrustumCulling culling;
    culling.setCamera(&camera);
    moCullEveryFrame cull(&scene, &culling);
    scene.addUpdateCommand(&cull, false);
    scene.getRootNode()->getTransformation()->scheduleUpdate(&scene, false);
    moManager* manager = moManager::getInstance();
    manager->addCommand(&scene, false);
    frameTime = 0.1f; // loops every second
    // At 30 frames a second, 0.1 s moves an animation 3 frames on, so 10 updates make one loop.
    // The warm-up covers two loops and the counted part ten, which puts the wrap-around inside the
    // measurement.
    for (int frame = 0; frame < 20; ++frame)
        manager->update();
    const long before = allocationCount.load();
    for (int frame = 0; frame < 100; ++frame)
        manager->update();
    EXPECT_EQ(allocationCount.load() - before, 0);
    culling.execute();
    // Exactly the leaves: neither the group node nor repeats from earlier culling runs may be in
    // the list.
    EXPECT_EQ(camera.visibleNodes.size(), 300u);
    EXPECT_TRUE(animated.front()->playing);
    manager->getMainQueue().swapQueues();
    manager->getMainQueue().clearCurrent();
    // A global that later tests in this program would otherwise inherit.
    frameTime = 0.0f;
}

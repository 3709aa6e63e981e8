#include "core/moDebugLog.h"
#include "core/moManager.h"
#include "support/LogCapture.h"
#include "support/RecordingCommand.h"
#include "support/TestListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using Trace = std::vector<std::string>;

namespace {

// Other listeners (the static resource stores) are registered too; each test
// looks only at the trace of its own listeners.
void dispatch(int id) {
    moManagerEvent event(moManager::getInstance(), id);
    moManager::getInstance()->dispatchEvent(&event);
}

} // namespace

TEST(Manager, GetInstanceAnswersTheSameObject) {
    EXPECT_EQ(moManager::getInstance(), moManager::getInstance());
    EXPECT_EQ(moManager::existingInstance(), moManager::getInstance());
}

TEST(Manager, ListenersReceiveEventsInRegistrationOrder) {
    Trace trace;
    TestListener a("A", trace);
    {
        TestListener b("B", trace);
        TestListener c("C", trace);
        dispatch(EV_INITIALIZE);
        EXPECT_EQ(trace, (Trace{"A:2", "B:2", "C:2"}));
        trace.clear();
        moManager::getInstance()->removeManager(&b);
        dispatch(EV_FRAME_END);
        EXPECT_EQ(trace, (Trace{"A:1", "C:1"}));
    }
    // Removing a listener that is not registered changes nothing.
    moManager::getInstance()->removeManager(&a);
    moManager::getInstance()->removeManager(&a);
    trace.clear();
    dispatch(EV_FRAME_END);
    EXPECT_TRUE(trace.empty());
}

TEST(Manager, DoubleRegistrationIsLoggedAndIgnored) {
    LogCapture log;
    Trace trace;
    TestListener a("A", trace);
    const auto before = moManager::getInstance()->getListeners().size();
    moManager::getInstance()->addManager(&a);
    EXPECT_EQ(moManager::getInstance()->getListeners().size(), before);
    EXPECT_EQ(log.count("found double listener in addManager!"), 1);
    dispatch(EV_FRAME_END);
    EXPECT_EQ(trace, (Trace{"A:1"}));
}

TEST(Manager, DispatchSurvivesListenersRemovedDuringTheWalk) {
    Trace trace;
    TestListener a("A", trace);
    auto b = std::make_unique<TestListener>("B", trace);
    auto c = std::make_unique<TestListener>("C", trace);
    TestListener d("D", trace);
    // A deletes C (registered after it), as the material store deletes the
    // materials on shutdown; B then deletes itself, as the physics manager does.
    a.onEvent = [&](moManagerEvent*) { c.reset(); };
    b->onEvent = [&](moManagerEvent*) { b.reset(); };
    dispatch(EV_SHUTDOWN);
    EXPECT_EQ(trace, (Trace{"A:0", "B:0", "D:0"}));

    a.onEvent = nullptr;
    trace.clear();
    dispatch(EV_FRAME_END);
    EXPECT_EQ(trace, (Trace{"A:1", "D:1"}));
}

TEST(Manager, UpdateRunsTheQueueThenEndsTheFrameThenSwaps) {
    moManager* manager = moManager::getInstance();
    Trace trace;
    TestListener listener("L", trace);
    manager->update(); // empty queue: the frame still ends
    EXPECT_EQ(trace, (Trace{"L:1"}));

    trace.clear();
    RecordingCommand now("now", trace);
    RecordingCommand later("later", trace);
    now.action = [&] { manager->addCommand(&later, true); };
    manager->addCommand(&now, false);
    manager->update();
    EXPECT_EQ(trace, (Trace{"now", "L:1"}));
    trace.clear();
    manager->update();
    EXPECT_EQ(trace, (Trace{"later", "L:1"}));
}

TEST(Manager, InitializeSendsOneEvent) {
    Trace trace;
    TestListener listener("L", trace);
    moManager::getInstance()->initialize();
    EXPECT_EQ(trace, (Trace{"L:2"}));
}

TEST(ManagerDeathTest, ShutdownSendsTheEventWhileTypesStillExist) {
    EXPECT_EXIT(
        {
            Trace trace;
            TestListener listener("L", trace);
            std::string nameSeen;
            listener.onEvent = [&](moManagerEvent* event) {
                nameSeen = event->getType()->getName();
            };
            moManager::getInstance()->shutdown();
            const bool ok =
                trace == Trace{"L:0"} && nameSeen == "moEvent" && typeRegistrySize() == 0;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The log on stderr marks every line of a message, so that a multi-line
// report (an effect file's problems) is never taken for the program's own
// messages.
TEST(DebugLog, StderrMarksEveryLineOfAMessage) {
    enableDebugLogToStderr();
    testing::internal::CaptureStderr();
    debugLog("first\nsecond\n");
    debugLog("");
    const std::string err = testing::internal::GetCapturedStderr();
    setDebugLogSink(nullptr);
    EXPECT_EQ(err, "[log] first\n[log] second\n[log] \n");
}

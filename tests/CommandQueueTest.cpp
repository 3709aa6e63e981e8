/*
 * Checks the order in which a command queue runs its commands and how its current and next heaps
 * take turns. The flag passed when adding picks the heap: false for the current one, true for the
 * next. Commands made by the fixture write their names into a shared trace, which shows what ran
 * and in which order. A pass empties the current heap, and commands in the next heap wait until
 * swapQueues is called.
 */
#include "core/moCommandQueue.h"
#include "support/RecordingCommand.h"

#include <gtest/gtest.h>

#include <memory>

using Trace = std::vector<std::string>;

namespace {

struct QueueFixture : testing::Test {
    // The queue is handed plain pointers, so the fixture owns the commands. Each sits behind its
    // own unique_ptr, so a returned reference stays valid when the vector grows.
    RecordingCommand& make(const std::string& name, int priority = 0) {
        commands.push_back(std::make_unique<RecordingCommand>(name, trace, priority));
        return *commands.back();
    }
    moCommandQueue queue;
    Trace trace;
    std::vector<std::unique_ptr<RecordingCommand>> commands;
};

} // namespace

TEST_F(QueueFixture, RunsByPriorityThenInsertionOrder) {
    struct Case {
        std::vector<std::pair<std::string, int>> inserted;
        Trace expected;
    };
    // The lowest priority runs first, and equal priorities keep insertion order. The last row
    // spans the whole int range, where comparing by subtraction would overflow.
    const Case cases[] = {
        {{{"two", 2}, {"zero", 0}, {"one", 1}}, {"zero", "one", "two"}},
        {{{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
        {{{"zero", 0}, {"minusFive", -5}}, {"minusFive", "zero"}},
        {{{"big", 2147483647}, {"small", -2147483647 - 1}, {"mid", 0}}, {"small", "mid", "big"}},
    };
    for (const Case& c : cases) {
        trace.clear();
        for (const auto& [name, priority] : c.inserted)
            queue.addCommand(&make(name, priority), false);
        queue.execute();
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(queue.currentSize(), 0u);
    }
}

TEST_F(QueueFixture, InsertionSetsSequenceAndQueue) {
    RecordingCommand& a = make("a");
    RecordingCommand& b = make("b");
    queue.addCommand(&a, false);
    queue.addCommand(&b, false);
    EXPECT_EQ(a.getSequence(), 1);
    EXPECT_EQ(b.getSequence(), 2);
    EXPECT_EQ(a.getQueue(), &queue);

    // Counters are per heap and start over at each swap.
    RecordingCommand& n = make("n");
    // The current heap has already given out 1 and 2, yet n gets 1 from the next heap.
    queue.addCommand(&n, true);
    EXPECT_EQ(n.getSequence(), 1);
    queue.execute();
    queue.swapQueues();
    RecordingCommand& c = make("c");
    queue.addCommand(&c, true);
    EXPECT_EQ(c.getSequence(), 1);
}

TEST_F(QueueFixture, AddCommandAfterRunsDirectlyBehindTheFollowedCommand) {
    RecordingCommand& a = make("a");
    RecordingCommand& b = make("b");
    RecordingCommand& d = make("d");
    RecordingCommand& c = make("c");
    queue.addCommand(&a, false);
    queue.addCommand(&b, false);
    queue.addCommand(&d, false);
    // Sequence 2 was already given to b, yet c must run ahead of it.
    queue.addCommandAfter(&c, &a, false);
    EXPECT_EQ(c.getSequence(), a.getSequence() + 1);
    queue.execute();
    EXPECT_EQ(trace, (Trace{"a", "c", "b", "d"}));
}

TEST_F(QueueFixture, CommandsAddedDuringThePassJoinItInOrder) {
    RecordingCommand& first = make("first", 0);
    RecordingCommand& late = make("late", 5);
    RecordingCommand& urgent = make("urgent", 1);
    RecordingCommand& tomorrow = make("tomorrow", -100);
    // The pass is running at priority 0 here, so urgent at 1 still overtakes late at 5. The -100
    // of tomorrow has no effect on this pass because it goes to the other heap.
    first.action = [&] {
        queue.addCommand(&urgent, false);
        queue.addCommand(&tomorrow, true);
    };
    queue.addCommand(&first, false);
    queue.addCommand(&late, false);
    queue.execute();
    EXPECT_EQ(trace, (Trace{"first", "urgent", "late"}));

    trace.clear();
    queue.execute(); // nothing until the owner swaps
    EXPECT_TRUE(trace.empty());
    queue.swapQueues();
    queue.execute();
    EXPECT_EQ(trace, (Trace{"tomorrow"}));
}

TEST_F(QueueFixture, RecurringCommandRunsOncePerPass) {
    RecordingCommand& tick = make("tick");
    // Adding to the current heap instead would let the running pass pick tick up again without
    // end.
    tick.action = [&] { queue.addCommand(&tick, true); };
    queue.addCommand(&tick, false);
    for (int pass = 0; pass < 3; ++pass) {
        queue.execute();
        queue.swapQueues();
    }
    EXPECT_EQ(trace, (Trace{"tick", "tick", "tick"}));
}

TEST_F(QueueFixture, ClearCurrentDropsOnlyTheCurrentHeap) {
    queue.execute(); // empty: returns at once
    queue.addCommand(&make("dropped"), false);
    queue.addCommand(&make("kept"), true);
    queue.clearCurrent();
    EXPECT_EQ(queue.currentSize(), 0u);
    EXPECT_EQ(queue.nextSize(), 1u);
    queue.execute();
    EXPECT_TRUE(trace.empty());
    queue.swapQueues();
    queue.execute();
    EXPECT_EQ(trace, (Trace{"kept"}));
}

TEST_F(QueueFixture, QueuesNest) {
    moCommandQueue inner;
    inner.setPriority(1);
    inner.addCommand(&make("inner"), false);
    // A queue is itself a command: its own priority 1 places it between early and outer.
    queue.addCommand(&inner, false);
    queue.addCommand(&make("outer", 2), false);
    queue.addCommand(&make("early", 0), false);
    queue.execute();
    EXPECT_EQ(trace, (Trace{"early", "inner", "outer"}));
}

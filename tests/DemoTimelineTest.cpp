// The demo's script: its entries, and the rule that fires them in list
// order, never before the entries ahead of them.
#include "demo/moDemoTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> fire(moDemoTimeline& timeline, float demoTime) {
    std::vector<int> fired;
    timeline.fireDue(demoTime, [&](int event, float) { fired.push_back(event); });
    return fired;
}

} // namespace

TEST(DemoTimeline, HoldsTheScriptInListOrder) {
    moDemoTimeline timeline;
    EXPECT_EQ(timeline.size(), moDemoTimeline::entryCount);
    const auto& entries = timeline.entries();
    EXPECT_EQ(entries.front().event, 17);
    EXPECT_EQ(entries.back().time, 257.0f);
    EXPECT_EQ(entries.back().event, 67);
    // Times are 32-bit floats: 10.2 is the float nearest to 10.2.
    EXPECT_EQ(entries[19].time, 10.2f);
    for (const moTimelineEntry& e : entries) {
        EXPECT_GE(e.event, 0);
        EXPECT_LE(e.event, 71);
    }
}

TEST(DemoTimeline, FiresDueEntriesInListOrder) {
    moDemoTimeline timeline;
    // The first ordinary run, at 0: the 17 entries of time 0, 17 first and 55 last.
    EXPECT_EQ(fire(timeline, 0.0f),
              (std::vector<int>{17, 19, 21, 23, 25, 27, 69, 49, 62, 10, 12, 5, 0, 1, 42, 71, 55}));
    EXPECT_TRUE(fire(timeline, 4.99f).empty());
    EXPECT_EQ(fire(timeline, 10.25f), (std::vector<int>{6, 5, 28}));
    // Up to 111.8, then one run to 112.3: 50 and 18 stand behind 31, so they
    // fire with it, then 17, 32 and the two entries at 112.18.
    fire(timeline, 111.8f);
    EXPECT_EQ(fire(timeline, 112.3f), (std::vector<int>{31, 50, 18, 17, 32, 34, 36}));
    // The entry at 139 stands behind the one at 139.52 and fires after it.
    fire(timeline, 139.4f);
    EXPECT_EQ(fire(timeline, 139.52f), (std::vector<int>{38, 20}));
    // The last entry closes the demo; nothing fires after it.
    const std::vector<int> rest = fire(timeline, 257.0f);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), 67);
    EXPECT_TRUE(timeline.empty());
    EXPECT_TRUE(fire(timeline, 1000.0f).empty());
}

#pragma once

#include <cstdint>
#include <deque>

// One entry of the demo's script: a time of the demo clock (seconds, as a
// 32-bit float) and the event that fires then.
struct moTimelineEntry {
    float time;
    std::int32_t event;
};

// The demo's script: 110 timed events in a fixed list order, consumed from
// the front. The list is not sorted by time (a few entries stand behind a
// later one); an entry never fires before the entries ahead of it, so such
// an entry fires in the same run as the one it stands behind, after it.
class moDemoTimeline {
public:
    static constexpr std::size_t entryCount = 110;

    moDemoTimeline();

    // Removes and fires (fire(event, entry time)) every entry at the front
    // whose time has come, in list order, until the front entry's time lies
    // ahead.
    template <class Fire> void fireDue(float demoTime, Fire&& fire) {
        while (!entries_.empty() && demoTime >= entries_.front().time) {
            const moTimelineEntry entry = entries_.front();
            entries_.pop_front();
            fire(entry.event, entry.time);
        }
    }

    // The time of the script's last entry: the demo closes then.
    static float endTime();
    // The demo time at which `event` first fires (an entry that stands behind
    // a later one fires with it); -1 when no entry fires it.
    static float firstTimeOf(std::int32_t event);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::deque<moTimelineEntry>& entries() const { return entries_; }

private:
    std::deque<moTimelineEntry> entries_;
};

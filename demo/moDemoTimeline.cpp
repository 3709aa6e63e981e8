/*
 * Keeps the demo's script as a constant table of times and events, and unfolds it into the queue
 * that fireDue consumes from the front. The constructor copies the events in row order, so the
 * queue keeps the table's order rather than time order. The two static queries read the table
 * itself, so their answers stay the same while the queue empties.
 */
#include "demo/moDemoTimeline.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

// The script, in list order: a time and the events that follow each other
// at that time.
struct Row {
    float time;
    std::initializer_list<std::int32_t> events;
};

// Moving a row changes the firing order even when its time stays the same. The rows unfold to 110
// entries, so entryCount has to change along with them.
const Row script[] = {
    {0.0f, {17, 19, 21, 23, 25, 27, 69, 49, 62, 10, 12, 5, 0, 1, 42, 71, 55}},
    {5.0f, {6}},
    {10.0f, {5}},
    {10.2f, {28}},
    {10.3f, {63, 2}},
    {10.4f, {29}},
    {15.3f, {28}},
    {15.5f, {29}},
    {20.5f, {28}},
    {20.7f, {29}},
    {25.6f, {28}},
    {25.8f, {29}},
    {26.0f, {68}},
    {27.0f, {43}},
    {48.0f, {14}},
    {50.0f, {44, 3}},
    {52.0f, {11}},
    {70.0f, {30}},
    {86.5f, {7}},
    {89.7f, {41, 9, 16, 13, 15, 60}},
    {90.0f, {8}},
    {112.0f, {31}},
    {109.0f, {50}},
    {109.1f, {18}},
    {112.0f, {17, 32}},
    {112.18f, {34, 36}},
    {114.01f, {37}},
    {114.65f, {38}},
    {116.55f, {39}},
    {117.23f, {36}},
    {119.09f, {37}},
    {119.74f, {38}},
    {121.7f, {39}},
    {122.32f, {36}},
    {124.22f, {37}},
    {124.87f, {38}},
    {126.83f, {39}},
    {127.37f, {36}},
    {129.29f, {37}},
    {129.92f, {38}},
    {131.84f, {36}},
    {132.47f, {37}},
    {134.45f, {38}},
    {135.0f, {45}},
    {135.04f, {39}},
    {136.99f, {36}},
    {137.59f, {37}},
    {139.52f, {38}},
    {139.0f, {20}},
    {140.0f, {35, 33, 40}},
    {142.0f, {61}},
    {163.0f, {54, 52, 49, 19, 21, 22, 47, 60}},
    {180.0f, {50}},
    {181.5f, {46}},
    {183.0f, {23, 24, 48, 53, 60}},
    {188.85f, {57}},
    {189.0f, {49}},
    {194.0f, {60}},
    {199.0f, {50, 58}},
    {214.0f, {56, 49, 25, 26, 51}},
    {219.2f, {59, 60}},
    {221.0f, {70}},
    {239.0f, {64, 65}},
    {253.0f, {66}},
    {257.0f, {67}},
};

} // namespace

moDemoTimeline::moDemoTimeline() {
    for (const Row& row : script) {
        for (const std::int32_t event : row.events)
            entries_.push_back({row.time, event});
    }
}

// Takes the last row's time, 257.0, without searching for the greatest one, so the row that closes
// the demo has to stay last.
float moDemoTimeline::endTime() {
    return std::end(script)[-1].time;
}

float moDemoTimeline::firstTimeOf(std::int32_t event) {
    // An entry behind a later one fires with it.
    float due = 0.0f;
    for (const Row& row : script) {
        // The running maximum is the moment the queue can reach this row: event 50 stands at 109.0
        // behind a row at 112.0, so its result is 112.0.
        due = std::max(due, row.time);
        for (const std::int32_t e : row.events)
            if (e == event)
                return due;
    }
    return -1.0f;
}

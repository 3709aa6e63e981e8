#include "core/moCommandQueue.h"

#include "core/moFrameProfile.h"

#include <algorithm>

bool moCommandQueue::runsLater(const Entry& a, const Entry& b) {
    if (a.priority != b.priority)
        return a.priority > b.priority;
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    return a.tieBreak > b.tieBreak;
}

void moCommandQueue::insert(Heap& heap, moACommand* command, int sequence, bool placedAfter) {
    command->setQueue(this);
    command->setSequence(sequence);
    // Commands placed after another sort before plain insertions with the same
    // (priority, sequence); within each group insertion order holds.
    const std::uint32_t order = ++insertions_ & 0x7fffffffu;
    const std::uint32_t tieBreak = placedAfter ? order : (order | 0x80000000u);
    heap.entries.push_back(Entry{command, command->getPriority(), sequence, tieBreak});
    std::push_heap(heap.entries.begin(), heap.entries.end(), runsLater);
}

void moCommandQueue::addCommand(moACommand* command, bool nextFrame) {
    Heap& heap = nextFrame ? next_ : current_;
    ++heap.counter;
    insert(heap, command, heap.counter, false);
}

void moCommandQueue::addCommandAfter(moACommand* command, moACommand* after, bool nextFrame) {
    Heap& heap = nextFrame ? next_ : current_;
    ++heap.counter;
    insert(heap, command, after->getSequence() + 1, true);
}

void moCommandQueue::execute() {
    // The heap is looked at anew each time: the command just run may have added
    // commands to it.
    while (!current_.entries.empty()) {
        std::pop_heap(current_.entries.begin(), current_.entries.end(), runsLater);
        moACommand* command = current_.entries.back().command;
        current_.entries.pop_back();
        moFrameProfile::Scope section(*command);
        command->execute();
    }
}

void moCommandQueue::clearCurrent() {
    current_.entries.clear();
}

void moCommandQueue::swapQueues() {
    std::swap(current_, next_);
    next_.entries.clear();
    current_.counter = 0;
    next_.counter = 0;
}

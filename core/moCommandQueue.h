#pragma once

#include "core/moACommand.h"

#include <cstdint>
#include <vector>

// A command that runs other commands in (priority, sequence) order. It keeps
// the commands of the current pass and those for the next pass in two heaps;
// `swapQueues` brings the next pass in. Heap storage is kept between passes,
// so a steady frame allocates nothing.
class moCommandQueue : public moACommand {
    MO_REGISTERED_CLASS(moCommandQueue, moACommand)

public:
    moCommandQueue() = default;
    ~moCommandQueue() override = default;
    moCommandQueue(const moCommandQueue&) = delete;
    moCommandQueue& operator=(const moCommandQueue&) = delete;

    void addCommand(moACommand* command, bool nextFrame);
    // As addCommand, but with equal priority the command runs right after `after`.
    void addCommandAfter(moACommand* command, moACommand* after, bool nextFrame);

    // Runs the current pass until the current heap is empty; commands added to
    // it meanwhile run in the same pass.
    void execute() override;
    void clearCurrent();
    void swapQueues();

    std::size_t currentSize() const { return current_.entries.size(); }
    std::size_t nextSize() const { return next_.entries.size(); }

private:
    struct Entry {
        moACommand* command;
        int priority;
        int sequence;
        // Breaks ties between equal (priority, sequence) pairs, which only
        // addCommandAfter produces: the command placed "after" another comes
        // first, then insertion order. This keeps every run deterministic.
        std::uint32_t tieBreak;
    };
    struct Heap {
        std::vector<Entry> entries;
        int counter = 0;
    };
    static bool runsLater(const Entry& a, const Entry& b);
    void insert(Heap& heap, moACommand* command, int sequence, bool placedAfter);

    Heap current_;
    Heap next_;
    std::uint32_t insertions_ = 0;
};

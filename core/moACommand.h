#pragma once

#include "core/moBase.h"

class moCommandQueue;

// A unit of per-frame work with a signed priority; lower priorities run earlier.
// Commands are owned by whoever created them; queues hold non-owning pointers.
class moACommand : public moBase {
    MO_REGISTERED_CLASS(moACommand, moBase)

public:
    moACommand() = default;
    ~moACommand() override = default;

    virtual void execute() = 0;
    virtual int getPriority() const { return priority_; }

    void setPriority(int priority) { priority_ = priority; }
    int getSequence() const { return sequence_; }
    void setSequence(int sequence) { sequence_ = sequence; }

    // The queue this command was last inserted into, or null.
    moCommandQueue* getQueue() const { return queue_; }
    void setQueue(moCommandQueue* queue) { queue_ = queue; }

private:
    int priority_ = 0;
    int sequence_ = 0;
    moCommandQueue* queue_ = nullptr;
};

#pragma once

#include "core/moBase.h"

class moManager;

enum : int {
    EV_SHUTDOWN = 0,   // once, after the main loop has ended
    EV_FRAME_END = 1,  // every frame, after the main queue has run
    EV_INITIALIZE = 2, // once, when the demo first runs with its scene loaded
};

// An event sent by the manager to its listeners.
class moEvent : public moBase {
    MO_REGISTERED_CLASS(moEvent, moBase)

public:
    moEvent(moManager* sender, int eventId) : sender_(sender), eventId_(eventId) {}
    ~moEvent() override = default;

    moManager* getSender() const { return sender_; }
    int getEventId() const { return eventId_; }

private:
    moManager* sender_;
    int eventId_;
};

// The event the manager builds on the stack for one dispatch; it carries the
// moEvent record.
class moManagerEvent : public moEvent {
public:
    using moEvent::moEvent;
};

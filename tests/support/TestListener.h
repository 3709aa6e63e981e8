/*
 * Lets a test check the order in which events are delivered: listeners given the same trace vector
 * append to it in turn, and each can also run the test's own callback.
 */
#pragma once

#include "core/moEvent.h"
#include "core/moIManagerListener.h"
#include "core/moManager.h"

#include <functional>
#include <string>
#include <vector>

// Registers itself on construction, unregisters on destruction, records every
// event it receives as "<name>:<id>".
class TestListener : public moIManagerListener {
public:
    TestListener(std::string name, std::vector<std::string>& trace)
        : name_(std::move(name)), trace_(trace) {
        moManager::getInstance()->addManager(this);
    }
    ~TestListener() override { moManager::getInstance()->removeManager(this); }
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    void handleEvent(moManagerEvent* event) override {
        // Recorded before the callback runs, so events that onEvent itself causes land later in
        // the trace.
        trace_.push_back(name_ + ":" + std::to_string(event->getEventId()));
        if (onEvent)
            onEvent(event);
    }
    std::function<void(moManagerEvent*)> onEvent;

private:
    std::string name_;
    // The caller's vector, which must outlive this listener.
    std::vector<std::string>& trace_;
};

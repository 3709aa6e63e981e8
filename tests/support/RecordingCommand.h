#pragma once

#include "core/moACommand.h"

#include <functional>
#include <string>
#include <vector>

// A command that appends its name to a shared trace when it runs, then does
// whatever `action` says.
class RecordingCommand : public moACommand {
public:
    RecordingCommand(std::string name, std::vector<std::string>& trace, int priority = 0)
        : name_(std::move(name)), trace_(trace) {
        setPriority(priority);
    }
    void execute() override {
        trace_.push_back(name_);
        if (action)
            action();
    }
    std::function<void()> action;

private:
    std::string name_;
    std::vector<std::string>& trace_;
};

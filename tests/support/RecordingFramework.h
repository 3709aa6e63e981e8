#pragma once

#include "core/moFramework.h"

#include <string>
#include <vector>

// Hosts a test's device and records message boxes instead of showing them.
struct RecordingFramework : moFramework {
    moDevice* getDevice() override { return device; }
    void requestClose() override { ++closeRequests; }
    void showMessageBox(std::string_view text, std::string_view caption) override {
        boxes.push_back({std::string(caption), std::string(text)});
    }
    struct Box {
        std::string caption, text;
    };
    moDevice* device = nullptr;
    std::vector<Box> boxes;
    int closeRequests = 0;
};

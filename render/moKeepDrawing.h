#pragma once

#include "core/moFramework.h"
#include "render/device/moDevice.h"

// Work whose images later frames read (a simulation's fields, a height map
// that grows from frame to frame, the reset of such images) is drawn even in
// frames that are run without being shown, while the scope lasts.
class moKeepDrawing {
public:
    moKeepDrawing() : device_(moActiveDevice()), was_(device_ == nullptr || device_->isDrawing()) {
        if (device_ != nullptr)
            device_->setDrawing(true);
    }
    ~moKeepDrawing() {
        if (device_ != nullptr)
            device_->setDrawing(was_);
    }
    moKeepDrawing(const moKeepDrawing&) = delete;
    moKeepDrawing& operator=(const moKeepDrawing&) = delete;

private:
    moDevice* device_;
    bool was_;
};

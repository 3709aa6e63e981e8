#pragma once

class moDevice;

#include <string_view>

// What engine code may ask of the application frame that hosts it: its current
// graphics device, a request to close the window (which ends the main loop),
// and a message box for failures the user must see.
struct moFramework {
    virtual moDevice* getDevice() = 0;
    virtual void requestClose() = 0;
    virtual void showMessageBox(std::string_view text, std::string_view caption) = 0;

    virtual ~moFramework() = default;
};

// The hosting frame, or null when none runs (unit tests).
moFramework* getFramework();
void setFramework(moFramework* framework);

// Shows a message box through the hosting frame; without one, writes the
// caption and text as one line to stderr. Never waits in a test or a
// headless run (the frame decides).
void moMessageBox(std::string_view text, std::string_view caption);

// The device to create resources on: currentDevice once the frame timer has
// run, otherwise the hosting frame's device (or null).
moDevice* moActiveDevice();

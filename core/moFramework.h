#pragma once

class moDevice;

// What engine code may ask of the application frame that hosts it: its current
// graphics device and a request to close the window (which ends the main loop).
struct moFramework {
    virtual moDevice* getDevice() = 0;
    virtual void requestClose() = 0;

    virtual ~moFramework() = default;
};

// The hosting frame, or null when none runs (unit tests).
moFramework* getFramework();
void setFramework(moFramework* framework);

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// The shown frame's pixels at the output's size, as a screenshot holds them.
using moFramePixels = std::function<std::vector<std::uint8_t>()>;

// One frame of a run as the run's duties see it, once it is made.
struct moRunFrame {
    long long frames = 0;                          // frames made so far, this one included
    long long shownFrames = 0;                     // of them shown (not caught up)
    float demoTime = -1.0f;                        // the demo clock (below 0 while loading)
    bool demoRunning = false;                      // the script runs (not a loading frame)
    bool shown = false;                            // this frame is shown, not caught up
    std::chrono::steady_clock::time_point started; // when the loop began the frame
};

// What the duties tell the run: its exit code so far, whether this frame is
// its last, whether it reached the end it was asked for, and (after the
// loop) the signal that stopped it.
struct moRunState {
    int exitCode = 0;
    bool last = false;
    bool endReached = false;
    int interrupt = 0;
};

// A duty a run carries out with every frame (a capture, screenshots, frame
// hashes, the window title, the frame times …). The run calls its duties in
// a fixed order once each frame is made, again once it is shown (or, caught
// up, would have been), and once more when its loop has ended.
class moRunDuty {
public:
    virtual ~moRunDuty() = default;
    virtual void afterFrame(const moRunFrame& frame, moRunState& state) {
        (void)frame;
        (void)state;
    }
    virtual void afterShown(const moRunFrame& frame) { (void)frame; }
    // `frame` is the last frame made.
    virtual void afterRun(const moRunFrame& frame, moRunState& state) {
        (void)frame;
        (void)state;
    }
};

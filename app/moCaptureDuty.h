#pragma once

#include "app/moCapture.h"
#include "app/moRunDuty.h"

#include <string>

class moMixer;

// The capture of a run: the shown demo frames from the start time on, as
// many as the time from there to the end fills at the capture's rate, each
// with its share of the mixer's sound; at the end the file is finished, or
// given up when the run failed or captured nothing.
class moCaptureDuty final : public moRunDuty {
public:
    // `capture` has begun; `frames` is how many it holds when complete;
    // `start` and `end` are the demo times its progress runs between.
    moCaptureDuty(moCapture& capture, std::string path, long long frames, float start, float end,
                  moMixer* mixer, moFramePixels pixels);

    void afterFrame(const moRunFrame& frame, moRunState& state) override;
    void afterRun(const moRunFrame& frame, moRunState& state) override;

private:
    moCapture& capture_;
    std::string path_;
    long long frames_;
    moCaptureProgress progress_;
    moMixer* mixer_;
    moFramePixels pixels_;
};

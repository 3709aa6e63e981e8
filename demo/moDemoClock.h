#pragma once

// The demo's clock: the frame times summed from a start time. The sum is
// kept in double and rounded to float once a frame: summed in float, each
// frame rounds the same way, and by the demo's end the clock runs 18 ms
// behind the music at 60 frames a second (52 ms at 144).
class moDemoClock {
public:
    void start(float seconds) { seconds_ = seconds; }
    void advance(float seconds) { seconds_ += static_cast<double>(seconds); }
    float now() const { return static_cast<float>(seconds_); }

private:
    double seconds_ = 0.0;
};

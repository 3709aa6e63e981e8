#pragma once

class moMixer;
class moSoundEvent;

// Starting later (--start) or jumping ahead (the Right key): the demo runs
// its steps up to a target frame without showing them and without sound,
// then plays on there with the music from there. Targets are counted in
// demo frames (frame 0 is the one at the demo's start time), so that a run
// from S shows the very frames a whole run shows from S on. The frames
// caught up draw only what later frames read (see moKeepDrawing), except
// the last few before the first one shown.
class moCatchUp {
public:
    // The step of a catch-up in a run without a fixed step (--start), and
    // the largest one a real-time jump takes.
    static constexpr float startStep = 1.0f / 60.0f;
    static constexpr float largestStep = 0.1f;
    // Frames drawn whole at the end, before the first one shown: that one
    // reads images drawn before it (the previous velocity image, cube maps
    // that reflect one another).
    static constexpr long long drawnBeforeShown = 2;

    explicit moCatchUp(moMixer* mixer) : mixer_(mixer) {}

    // Catches up `seconds` past the demo frame `demoFrames`, at `step` when
    // the run has no fixed step.
    void begin(long long demoFrames, double seconds, float step);
    // A jump ahead while playing: in real time at the pace the frames have
    // been shown at, i.e. what this machine would have shown, in as many
    // frames.
    void jump(long long demoFrames, double seconds);
    bool active() const { return active_; }
    // Whether the frame after demo frame `demoFrames` draws.
    bool draws(long long demoFrames) const {
        return !active_ || target_ - demoFrames <= drawnBeforeShown;
    }
    // After a frame: ends the catch-up once its target is reached (the music
    // starts again there, the fixed step of a real-time run is lifted) and
    // follows the pace of the frames shown.
    void afterFrame(long long demoFrames, bool demoRunning, float demoTime, moSoundEvent* music);

private:
    moMixer* mixer_;
    bool active_ = false;
    long long target_ = 0; // the first demo frame shown again
    bool realTimeAfter_ = false;
    float pace_ = startStep; // demo time a shown frame advances by, smoothed
    float lastShownTime_ = -1.0f;
};

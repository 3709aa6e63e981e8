#pragma once

class moMixer;

// The player's keys while the demo plays: P pauses and resumes (the sound
// stands still, and the paused time never reaches the frame timer), Right
// asks for a jump ahead and Left for one back, each by `jumpSeconds`.
class moPlayerControls {
public:
    static constexpr float jumpSeconds = 10.0f;

    void setMixer(moMixer* mixer) { mixer_ = mixer; }
    // A key pressed (Windows virtual-key code); answers whether it was one of these.
    bool onKey(int virtualKey);
    bool paused() const { return paused_; }
    // The jump asked for since the last call: +jumpSeconds, -jumpSeconds or 0.
    float takeJump();

private:
    moMixer* mixer_ = nullptr;
    bool paused_ = false;
    float jump_ = 0.0f;
};

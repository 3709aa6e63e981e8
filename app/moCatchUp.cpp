/*
 * Runs the demo silently at a fixed step up to a target frame, then hands it back to normal play.
 * begin and jump set the target, and afterFrame, called after each frame, notices when it is
 * passed and otherwise tracks the pace a later jump uses.
 */
#include "app/moCatchUp.h"

#include "audio/moMixer.h"
#include "audio/moSoundEvent.h"
#include "core/moFrameTimer.h"

#include <algorithm>
#include <cmath>

void moCatchUp::begin(long long demoFrames, double seconds, float step) {
    // A second call during a catch-up only moves the target: reading the step again would take the
    // temporary one for the run's own.
    if (!active_) {
        realTimeAfter_ = getFixedFrameTime() == 0.0f;
        if (realTimeAfter_)
            setFixedFrameTime(step);
        if (mixer_ != nullptr)
            mixer_->setMuted(true);
    }
    active_ = true;
    // The step is nonzero by now; 10 s at 1/60 s adds 600 frames.
    target_ = demoFrames + std::llround(seconds / getFixedFrameTime());
}

void moCatchUp::jump(long long demoFrames, double seconds) {
    begin(demoFrames, seconds, std::clamp(pace_, startStep, largestStep));
}

void moCatchUp::afterFrame(long long demoFrames, bool demoRunning, float demoTime,
                           moSoundEvent* music) {
    if (active_ && demoRunning && demoFrames > target_) {
        active_ = false;
        if (realTimeAfter_)
            setFixedFrameTime(0.0f);
        if (music != nullptr && music->isPlaying())
            music->start(static_cast<double>(demoTime));
        if (mixer_ != nullptr)
            mixer_->setMuted(false);
    }
    if (active_) {
        // Forgets the last time, so that the stretch skipped is not measured as one slow frame.
        lastShownTime_ = -1.0f;
        return;
    }
    // Moves a tenth of the way to the newest step: from 0.02 s, a 0.05 s frame gives 0.023 s.
    if (demoRunning && lastShownTime_ >= 0.0f && demoTime > lastShownTime_)
        pace_ += 0.1f * (demoTime - lastShownTime_ - pace_);
    lastShownTime_ = demoRunning ? demoTime : -1.0f;
}

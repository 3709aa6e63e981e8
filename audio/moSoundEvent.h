#pragma once

#include "audio/moAudioClip.h"
#include "audio/moMixer.h"

#include <memory>

// One event of a sound project: plays its sound from the start on `start`
// (restarting it if it plays), ends it on `stop`.
class moSoundEvent {
public:
    // A stop that is not immediate fades the sound out over this long, so
    // that it ends without a click.
    static constexpr float fadeOutSeconds = 0.05f;

    moSoundEvent(moMixer* mixer, std::shared_ptr<const moAudioClip> clip)
        : mixer_(mixer), clip_(std::move(clip)) {}

    // Plays from `fromSeconds` into the sound (0: its beginning).
    int start(double fromSeconds = 0.0);
    int stop(bool immediate);
    bool isPlaying() const;
    // How far into the sound it has been mixed, in seconds (it is heard a
    // device buffer later); negative when it does not play.
    double position() const;

private:
    moMixer* mixer_;
    std::shared_ptr<const moAudioClip> clip_;
    moMixer::VoiceId voice_ = 0;
};

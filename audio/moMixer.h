#pragma once

#include "audio/moAudioClip.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Mixes playing clips into interleaved stereo floats at moAudioClip::rate.
// The audio device pulls it from its own thread; a capture pulls it
// directly, sample-exact, without a device.
class moMixer {
public:
    using VoiceId = std::uint32_t;

    // Starts a clip `startFrame` frames in (0: from its beginning); answers
    // the voice.
    VoiceId play(std::shared_ptr<const moAudioClip> clip, float gain = 1.0f,
                 std::size_t startFrame = 0);
    // Ends a voice at once, or fades it out over fadeSeconds.
    void stop(VoiceId voice, float fadeSeconds = 0.0f);
    bool isPlaying(VoiceId voice) const;
    // How far into its clip a playing voice has been mixed, in frames;
    // -1 when it does not play.
    long long position(VoiceId voice) const;
    // Adds the next `frames` frames of every voice into out (2 floats each),
    // after clearing it; finished voices drop out.
    void mix(float* out, std::size_t frames);
    std::size_t voiceCount() const;
    // While muted, mixing gives silence and the voices stand still.
    void setMuted(bool muted);

private:
    struct Voice {
        VoiceId id;
        std::unique_ptr<moAudioStream> stream; // reads the clip from its start
        float gain;
        std::size_t fadeLeft; // frames of fade-out left; 0: none
        std::size_t fadeTotal;
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    bool muted_ = false;
};

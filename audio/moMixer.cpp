/*
 * Sums the playing voices into one stereo buffer, each read from its own moAudioStream and scaled
 * by its gain and fade. Control calls and mix may come from different threads, so one mutex guards
 * the voice list, the next id and the muted flag. A voice leaves the list when stop removes it at
 * once, or at the end of a mix in which its clip or fade ran out.
 */
#include "audio/moMixer.h"

#include <algorithm>

moMixer::VoiceId moMixer::play(std::shared_ptr<const moAudioClip> clip, float gain,
                               std::size_t startFrame) {
    // The stream (and its decoder) is made and moved on here, not on the
    // audio thread.
    auto stream = std::make_unique<moAudioStream>(std::move(clip));
    if (startFrame > 0)
        stream->skip(startFrame);
    std::lock_guard lock(mutex_);
    const VoiceId id = nextId_++;
    voices_.push_back(Voice{id, std::move(stream), gain, 0, 0});
    return id;
}

void moMixer::stop(VoiceId voice, float fadeSeconds) {
    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->id != voice)
            continue;
        // Half a second is 22050 frames. A voice already fading keeps its first fade, though a
        // stop without fade still ends it at once.
        const auto fade = static_cast<std::size_t>(fadeSeconds * moAudioClip::rate);
        if (fade == 0) {
            voices_.erase(it);
        } else if (it->fadeLeft == 0) {
            it->fadeLeft = fade;
            it->fadeTotal = fade;
        }
        // Ids are unique within the list, and erase has made the iterator invalid, so the loop
        // must not go on.
        return;
    }
}

bool moMixer::isPlaying(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [voice](const Voice& v) { return v.id == voice; });
}

long long moMixer::position(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == voice)
            return static_cast<long long>(v.stream->position());
    return -1;
}

std::size_t moMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void moMixer::mix(float* out, std::size_t frames) {
    // Cleared before the muted check, so that a muted mix still hands out silence rather than old
    // data.
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard lock(mutex_);
    if (muted_)
        return;
    constexpr std::size_t chunk = 1024;
    float in[chunk * 2];
    for (Voice& v : voices_) {
        std::size_t done = 0;
        while (done < frames) {
            std::size_t want = std::min(chunk, frames - done);
            if (v.fadeTotal != 0)
                want = std::min(want, v.fadeLeft);
            if (want == 0)
                break;
            const std::size_t n = v.stream->read(in, want);
            float* to = out + done * 2;
            for (std::size_t i = 0; i < n; ++i) {
                // The fade falls in a straight line, frame by frame: over 1000 frames the factor
                // goes from 1 to 0.001. Since want never exceeds fadeLeft, the subtraction cannot
                // wrap.
                float g = v.gain;
                if (v.fadeTotal != 0)
                    g *= static_cast<float>(v.fadeLeft - i) / static_cast<float>(v.fadeTotal);
                to[i * 2] += in[i * 2] * g;
                to[i * 2 + 1] += in[i * 2 + 1] * g;
            }
            done += n;
            // Only after the loop, which counts down from the old value.
            if (v.fadeTotal != 0)
                v.fadeLeft -= n;
            if (n < want)
                break; // the clip's end
        }
    }
    // Removal waits until here because erasing inside the loop would upset the iteration over
    // voices_.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     return v.stream->finished() ||
                                            (v.fadeTotal != 0 && v.fadeLeft == 0);
                                 }),
                  voices_.end());
}

void moMixer::setMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

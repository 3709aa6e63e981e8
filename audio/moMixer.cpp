#include "audio/moMixer.h"

#include <algorithm>

moMixer::VoiceId moMixer::play(std::shared_ptr<const moAudioClip> clip, float gain) {
    std::lock_guard lock(mutex_);
    const VoiceId id = nextId_++;
    voices_.push_back(Voice{id, std::move(clip), 0, gain, 0, 0});
    return id;
}

void moMixer::stop(VoiceId voice, float fadeSeconds) {
    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->id != voice)
            continue;
        const auto fade = static_cast<std::size_t>(fadeSeconds * moAudioClip::rate);
        if (fade == 0) {
            voices_.erase(it);
        } else if (it->fadeLeft == 0) {
            it->fadeLeft = fade;
            it->fadeTotal = fade;
        }
        return;
    }
}

bool moMixer::isPlaying(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [voice](const Voice& v) { return v.id == voice; });
}

std::size_t moMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void moMixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const std::size_t available = v.clip->frames() - std::min(v.position, v.clip->frames());
        std::size_t n = std::min(frames, available);
        if (v.fadeTotal != 0)
            n = std::min(n, v.fadeLeft);
        const float* in = v.clip->samples.data() + v.position * 2;
        for (std::size_t i = 0; i < n; ++i) {
            float g = v.gain;
            if (v.fadeTotal != 0)
                g *= static_cast<float>(v.fadeLeft - i) / static_cast<float>(v.fadeTotal);
            out[i * 2] += in[i * 2] * g;
            out[i * 2 + 1] += in[i * 2 + 1] * g;
        }
        v.position += n;
        if (v.fadeTotal != 0)
            v.fadeLeft -= n;
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     return v.position >= v.clip->frames() ||
                                            (v.fadeTotal != 0 && v.fadeLeft == 0);
                                 }),
                  voices_.end());
}

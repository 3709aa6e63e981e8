/*
 * Plays one clip through the mixer under a single voice id, where 0 means nothing has been started
 * yet.
 */
#include "audio/moSoundEvent.h"

#include <algorithm>

int moSoundEvent::start(double fromSeconds) {
    if (voice_ != 0)
        mixer_->stop(voice_);
    // Adding 0.5 rounds to the nearest frame, and a negative start becomes 0 so that the unsigned
    // cast stays defined.
    const auto startFrame =
        static_cast<std::size_t>(std::max(0.0, fromSeconds) * moAudioClip::rate + 0.5);
    voice_ = mixer_->play(clip_, 1.0f, startFrame);
    return 0;
}

int moSoundEvent::stop(bool immediate) {
    if (voice_ != 0)
        mixer_->stop(voice_, immediate ? 0.0f : fadeOutSeconds);
    return 0;
}

bool moSoundEvent::isPlaying() const {
    return voice_ != 0 && mixer_->isPlaying(voice_);
}

double moSoundEvent::position() const {
    const long long frames = voice_ != 0 ? mixer_->position(voice_) : -1;
    return frames < 0 ? -1.0 : static_cast<double>(frames) / moAudioClip::rate;
}

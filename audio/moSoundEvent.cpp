#include "audio/moSoundEvent.h"

int moSoundEvent::start() {
    if (voice_ != 0)
        mixer_->stop(voice_);
    voice_ = mixer_->play(clip_);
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

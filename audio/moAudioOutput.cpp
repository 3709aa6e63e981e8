#include "audio/moAudioOutput.h"

#include "audio/moAudioClip.h"
#include "audio/moMixer.h"

#include <SDL.h>

namespace {
bool silent = false;
bool withoutDevice = false;

void pull(void* mixer, Uint8* stream, int bytes) {
    static_cast<moMixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                      static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}
} // namespace

moAudioOutput::~moAudioOutput() {
    close();
}

bool moAudioOutput::openWith(const char* driver, std::string& error) {
    // A named driver wins over SDL_AUDIODRIVER in the environment (which a
    // plain hint does not), only for this start of the subsystem.
    if (driver != nullptr)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver != nullptr)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) {
        error = SDL_GetError();
        return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = moAudioClip::rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = pull;
    want.userdata = mixer_;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
        return false;
    }
    const char* current = SDL_GetCurrentAudioDriver();
    driver_ = current != nullptr ? current : "";
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void moAudioOutput::setSilent(bool on) {
    silent = on;
}

void moAudioOutput::setWithoutDevice(bool without) {
    withoutDevice = without;
}

bool moAudioOutput::open(moMixer* mixer, std::string& error) {
    close();
    mixer_ = mixer;
    if (withoutDevice)
        return true;
    if (!silent && openWith(nullptr, error))
        return true;
    fallback_ = true;
    std::string second;
    if (openWith("dummy", second))
        return true;
    error += "; dummy driver: " + second;
    return false;
}

void moAudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (initialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }
}

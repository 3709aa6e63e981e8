/*
 * Keeps a mixer being pulled at 44100 frames a second, by an SDL device's callback or by a pacer
 * thread that throws the sound away. open picks the way: nothing is started when a capture does
 * the pulling, and the pacer steps in when silence is wanted or the device fails. close ends
 * whichever runs; the mixer must live until then, since another thread calls it.
 */
#include "audio/moAudioOutput.h"

#include "audio/moAudioClip.h"
#include "audio/moMixer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
bool silent = false;
bool withoutDevice = false;

// SDL counts bytes, the mixer frames of two floats: 8192 bytes are 1024 frames.
void pull(void* mixer, Uint8* stream, int bytes) {
    static_cast<moMixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                      static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}
} // namespace

moAudioOutput::~moAudioOutput() {
    close();
}

bool moAudioOutput::openDevice(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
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
    // The 0 at the end allows no change of format, so SDL converts where needed and pull can rely
    // on stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
        return false;
    }
    const char* current = SDL_GetCurrentAudioDriver();
    driver_ = current != nullptr ? current : "";
    // SDL opens devices paused; the callback gets no sound from the mixer before this.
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
    if (!silent && openDevice(error))
        return true;
    fallback_ = true;
    startPacer();
    return true;
}

void moAudioOutput::startPacer() {
    driver_ = "dummy";
    stopPacer_ = false;
    pacer_ = std::thread([this] { pace(); });
}

void moAudioOutput::pace() {
    // Takes what is due by the clock every few milliseconds: never more
    // than a few milliseconds of sound ahead of or behind the clock.
    constexpr std::size_t chunk = 1024;
    std::vector<float> scratch(chunk * 2);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t taken = 0;
    while (!stopPacer_) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const auto due = static_cast<std::uint64_t>(elapsed.count() * moAudioClip::rate);
        // After 5 ms 220 frames are due. After a stall of 100 ms the 4410 due frames are caught up
        // at once, as four chunks of 1024 and one of 314.
        while (taken < due) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, due - taken));
            mixer_->mix(scratch.data(), n);
            taken += n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Both the join and SDL_CloseAudioDevice wait for a running mix call, so none is under way
// afterwards. Each step checks its own state, so closing twice is harmless.
void moAudioOutput::close() {
    if (pacer_.joinable()) {
        stopPacer_ = true;
        pacer_.join();
    }
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (initialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }
}

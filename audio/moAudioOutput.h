#pragma once

#include <string>

class moMixer;

// The sound device (SDL2 audio), pulling a mixer from its own thread. When
// the default device cannot be opened (no sound hardware, CI) it falls back
// to SDL's "dummy" driver in the same process, which consumes the sound in
// real time without playing it.
class moAudioOutput {
public:
    moAudioOutput() = default;
    ~moAudioOutput();
    moAudioOutput(const moAudioOutput&) = delete;
    moAudioOutput& operator=(const moAudioOutput&) = delete;

    bool open(moMixer* mixer, std::string& error);
    // Headless runs play nothing: they open the silent driver at once.
    static void setSilent(bool silent);
    // No device at all: the mixer is pulled by a capture, frame by frame.
    static void setWithoutDevice(bool without);
    void close();
    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy" …).
    const std::string& driver() const { return driver_; }
    bool usedFallback() const { return fallback_; }

private:
    bool openWith(const char* driver, std::string& error);

    moMixer* mixer_ = nullptr;
    unsigned device_ = 0;
    bool initialised_ = false;
    bool fallback_ = false;
    std::string driver_;
};

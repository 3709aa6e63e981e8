#pragma once

#include <atomic>
#include <string>
#include <thread>

class moMixer;

// The sound device (SDL2 audio), pulling a mixer from its own thread. When
// the default device cannot be opened (no sound hardware, CI, headless runs)
// it falls back to "dummy": a thread of its own that consumes the sound at
// the rate of the clock the frame timer reads, without playing it, so that
// the music keeps with the demo's clock (SDL's own dummy driver sleeps a
// buffer's length after each one and fell 0.3 % behind).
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
    // The default SDL sound device; false, with the reason, without one.
    bool openDevice(std::string& error);
    void startPacer();
    void pace();

    moMixer* mixer_ = nullptr;
    unsigned device_ = 0;
    bool initialised_ = false;
    bool fallback_ = false;
    std::string driver_;
    std::thread pacer_;
    std::atomic<bool> stopPacer_{false};
};

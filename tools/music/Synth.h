#pragma once

#include <cstdint>
#include <vector>

// A small deterministic synthesiser that renders notes into a stereo buffer.
class Synth {
public:
    static constexpr int rate = 44100;

    explicit Synth(double seconds);

    // Drums.
    void kick(double at, float gain);
    void snare(double at, float gain);
    void hat(double at, float gain, bool open);
    void tom(double at, float frequency, float gain);
    void crash(double at, float gain);
    // Pitched voices; frequency in Hz, length in seconds, pan −1 … 1.
    void bass(double at, double length, float frequency, float gain);
    void pad(double at, double length, float frequency, float gain, float pan);
    void pluck(double at, float frequency, float gain, float pan);
    void lead(double at, double length, float frequency, float gain);
    void riser(double at, double length, float gain);

    // Soft limiting and a fade to silence between fadeStart and fadeEnd.
    void master(double fadeStart, double fadeEnd);

    std::vector<float> left;
    std::vector<float> right;

private:
    float noise();
    void add(std::size_t i, float value, float pan);

    std::uint32_t noiseState_ = 22222;
};

// Frequency of a MIDI note number.
float midi(int note);

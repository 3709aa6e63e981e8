/*
 * Each voice computes its waveform sample by sample and mixes it through add() into the shared
 * left and right buffers, so notes may overlap and come in any time order. Start times are seconds
 * from the buffer's start and must not be negative, as they become unsigned sample indexes. The
 * noisy voices draw from one running generator, so identical output needs the same order of calls.
 * master() shapes the finished mix and belongs after the last voice.
 */
#include "tools/music/Synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double twoPi = 6.283185307179586;
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 57 gives 220 Hz and 81 gives 880 Hz.
float midi(int note) {
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

// Both channels get the same length, which add() and master() rely on when they check only left.
// One second is 44100 samples.
Synth::Synth(double seconds)
    : left(static_cast<std::size_t>(seconds * rate), 0.0f),
      right(static_cast<std::size_t>(seconds * rate), 0.0f) {}

// A linear congruential step that wraps at 32 bits. The top 24 bits fit a float exactly and scale
// to -1 up to just below 1.
float Synth::noise() {
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    return static_cast<float>(noiseState_ >> 8) / 8388608.0f - 1.0f;
}

void Synth::add(std::size_t i, float value, float pan) {
    // Tails that ring past the end are dropped here, so voices need no length check of their own.
    if (i >= left.size())
        return;
    // Equal-power panning: the squared gains add up to 1, with about 0.707 each at pan 0. A pan
    // outside -1 to 1 would take the root of a negative number.
    left[i] += value * std::sqrt(0.5f * (1.0f - pan));
    right[i] += value * std::sqrt(0.5f * (1.0f + pan));
}

void Synth::kick(double at, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    double phase = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.45 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double f = 45 + 85 * std::exp(-t * 30);
        // The pitch falls from 130 Hz towards 45 Hz, so phase is summed step by step; sin(twoPi *
        // f * t) would not follow a changing f correctly.
        phase += twoPi * f / rate;
        const float v = static_cast<float>(std::sin(phase) * std::exp(-t * 7.5));
        add(start + n, v * gain, 0);
    }
}

void Synth::snare(double at, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    float previous = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.3 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const float white = noise();
        // Subtracting part of the previous sample weakens the low frequencies and leaves a
        // brighter noise.
        const float bright = white - previous * 0.6f;
        previous = white;
        const float body = static_cast<float>(std::sin(twoPi * 185 * t) * std::exp(-t * 22));
        add(start + n, (bright * static_cast<float>(std::exp(-t * 16)) * 0.5f + body * 0.6f) * gain,
            0.1f);
    }
}

void Synth::hat(double at, float gain, bool open) {
    const auto start = static_cast<std::size_t>(at * rate);
    float previous = 0;
    // Decay and duration go together: closed (55 over 0.08 s) and open (9 over 0.5 s) both end
    // near 1% of their level, so the cut is hardly heard.
    const double decay = open ? 9 : 55;
    for (std::size_t n = 0; n < static_cast<std::size_t>((open ? 0.5 : 0.08) * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const float white = noise();
        const float high = white - previous;
        previous = white;
        add(start + n, high * static_cast<float>(std::exp(-t * decay)) * 0.25f * gain, 0.35f);
    }
}

void Synth::tom(double at, float frequency, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    double phase = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.9 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        // The pitch drops to 62% of the given frequency, so 110 Hz sinks towards 68 Hz.
        const double f = frequency * (0.62 + 0.38 * std::exp(-t * 9));
        phase += twoPi * f / rate;
        const float v = static_cast<float>(std::sin(phase) * std::exp(-t * 4.5)) +
                        noise() * static_cast<float>(std::exp(-t * 60)) * 0.3f;
        add(start + n, v * gain, -0.15f);
    }
}

void Synth::crash(double at, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    float previous = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(3.0 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const float white = noise();
        const float high = white - previous * 0.9f;
        previous = white;
        const float v = high * static_cast<float>(std::exp(-t * 1.6)) * 0.22f * gain;
        // Alternate samples lean left and right, so the channels differ and the noise sounds wide.
        add(start + n, v, (n % 2 == 0) ? -0.4f : 0.4f);
    }
}

void Synth::bass(double at, double length, float frequency, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    const auto count = static_cast<std::size_t>(length * rate);
    double phase = 0;
    float low = 0;
    for (std::size_t n = 0; n < count + static_cast<std::size_t>(0.05 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        phase += frequency / static_cast<double>(rate);
        // Phase counts cycles from 0 to 1 here, not radians, so it serves the saw directly and the
        // sine after scaling by twoPi.
        phase -= std::floor(phase);
        const float saw = static_cast<float>(2 * phase - 1);
        const float cutoff = 0.03f + 0.1f * static_cast<float>(std::exp(-t * 10));
        // One-pole low-pass: low moves a fraction of the way to the saw. The fraction shrinks from
        // 0.13 to 0.03, so the note starts bright and darkens.
        low += cutoff * (saw - low);
        float env = static_cast<float>(std::min(1.0, t / 0.005));
        // The 50 ms release comes after length and avoids a click at the end.
        if (n > count)
            env *= static_cast<float>(1.0 - static_cast<double>(n - count) / (0.05 * rate));
        add(start + n,
            (low * 0.9f + static_cast<float>(std::sin(twoPi * phase)) * 0.35f) * env * gain, 0);
    }
}

void Synth::pad(double at, double length, float frequency, float gain, float pan) {
    const auto start = static_cast<std::size_t>(at * rate);
    const auto count = static_cast<std::size_t>((length + 1.2) * rate);
    // The second oscillator starts at another phase, so the two do not begin in step.
    double p1 = 0, p2 = 0.37;
    float low = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / rate;
        // Detuning by 0.3% each way makes the pair beat slowly: at 440 Hz, 441.32 against 438.68
        // Hz.
        p1 += frequency * 1.003 / rate;
        p2 += frequency * 0.997 / rate;
        p1 -= std::floor(p1);
        p2 -= std::floor(p2);
        // The average of two saws, (2 * p1 - 1 + 2 * p2 - 1) / 2, which stays within -1 to 1.
        const float saw = static_cast<float>(p1 + p2 - 1.0);
        low += 0.035f * (saw - low);
        float env = static_cast<float>(std::min(1.0, t / 0.8));
        // The 1.2 s release runs beyond length, so back-to-back chords blend into each other.
        if (t > length)
            env *= static_cast<float>(std::max(0.0, 1.0 - (t - length) / 1.2));
        add(start + n, low * env * gain, pan);
    }
}

void Synth::pluck(double at, float frequency, float gain, float pan) {
    const auto start = static_cast<std::size_t>(at * rate);
    double phase = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.6 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        phase += frequency / static_cast<double>(rate);
        phase -= std::floor(phase);
        const float tri = static_cast<float>(4 * std::fabs(phase - 0.5) - 1);
        const float square = phase < 0.5 ? 1.0f : -1.0f;
        // The square part fades faster than the triangle, leaving a sharp attack and a softer
        // tail.
        const float v = (tri * 0.7f + square * 0.15f * static_cast<float>(std::exp(-t * 20))) *
                        static_cast<float>(std::exp(-t * 7));
        add(start + n, v * gain, pan);
    }
}

void Synth::lead(double at, double length, float frequency, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    const auto count = static_cast<std::size_t>((length + 0.25) * rate);
    double phase = 0;
    float low = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / rate;
        // Vibrato of 0.4% at 5.5 Hz grows in over 0.4 s, so short notes stay nearly steady.
        const double vibrato = 1 + 0.004 * std::sin(twoPi * 5.5 * t) * std::min(1.0, t / 0.4);
        phase += frequency * vibrato / rate;
        phase -= std::floor(phase);
        const float square = phase < 0.5 ? 0.6f : -0.6f;
        low += 0.12f * (square - low);
        float env = static_cast<float>(std::min(1.0, t / 0.03));
        if (t > length)
            env *= static_cast<float>(std::max(0.0, 1.0 - (t - length) / 0.25));
        add(start + n, low * env * gain, 0.2f);
    }
}

void Synth::riser(double at, double length, float gain) {
    const auto start = static_cast<std::size_t>(at * rate);
    float low = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(length * rate); ++n) {
        // Here t is progress from 0 to 1, not seconds. Halfway, the filter fraction is 0.135 and
        // the level factor a quarter.
        const double t = static_cast<double>(n) / rate / length;
        const float cutoff = static_cast<float>(0.01 + 0.5 * t * t);
        low += cutoff * (noise() - low);
        add(start + n, low * static_cast<float>(t * t) * 0.5f * gain, 0);
    }
}

void Synth::master(double fadeStart, double fadeEnd) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        float g = 1.0f;
        if (t >= fadeEnd)
            g = 0.0f;
        else if (t > fadeStart)
            g = static_cast<float>((fadeEnd - t) / (fadeEnd - fadeStart));
        // tanh is not linear, so it must see the whole mix; running it again would squash the
        // sound further. The fade comes after it and scales the limited signal evenly.
        left[i] = std::tanh(left[i] * 0.9f) * g;
        right[i] = std::tanh(right[i] * 0.9f) * g;
    }
}

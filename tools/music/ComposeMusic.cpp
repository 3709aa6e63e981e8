// Composes the demo's music ("Schattenlauf") and writes it as Ogg Vorbis.
//   compose_music [--out media/fmod/music.ogg] [--seconds 257]
// The same program always writes the same bytes. The tempo map is in
// media/README.md: 93.6 BPM until the white fade at 86.5 s, then 94.8 BPM
// phased so that two-bar phrases start on the octopus impulses (112.18 s …).
#include "tools/music/OggWriter.h"
#include "tools/music/Synth.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double songLength = 257.0;
// Part A: 93.6 BPM from 0 s, 33 bars, two-bar phrases on the four flashes.
constexpr double beatA = 60.0 / 93.6;
constexpr int barsA = 33;
// Part B: 94.8 BPM (a phrase of 8 beats = 5.063 s), starting 32 beats before
// the first octopus impulse at 112.18 s.
constexpr double beatB = 5.063 / 8.0;
constexpr double startB = 112.18 - 32 * beatB;

struct Chord {
    int root;     // bass note
    int notes[3]; // pad notes
};
// A minor: Am, F, C, G.
const Chord progression[4] = {
    {45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {60, 64, 67}}, {43, {55, 59, 62}}};

// The octopus impulses of the timeline: the toms hit them exactly.
const double octopusHits[] = {112.18, 114.01, 114.65, 116.55, 117.23, 119.09, 119.74, 121.7,
                              122.32, 124.22, 124.87, 126.83, 127.37, 129.29, 129.92, 131.84,
                              132.47, 134.45, 135.04, 136.99, 137.59, 139.52};
// Accents where the picture changes: the four white flashes and the sections.
const double accents[] = {10.2,   15.3,   20.5,  25.6,  52.0,  70.0,  89.7,
                          112.18, 139.52, 163.0, 183.0, 214.0, 219.2, 239.0};

// A two-bar lead motif: (beat, length in beats, note).
struct Note {
    double beat, length;
    int note;
};
const Note motif[] = {{0, 1, 76}, {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 2, 69},
                      {4, 1, 67}, {5, 1, 69},   {6, 1, 72},     {7, 1, 71}};

enum class Style {
    intro,
    pulse,
    groove,
    breakdown,
    spliney,
    drone,
    head,
    octopus,
    tunnel,
    flow,
    cubes,
    calm,
    tubes,
    outro
};

void playBar(Synth& s, double at, double beat, int bar, Style style) {
    const Chord& chord = progression[bar % 4];
    const double barLength = 4 * beat;
    const bool drums = style != Style::intro && style != Style::breakdown && style != Style::calm &&
                       style != Style::drone;
    // Pads under almost everything.
    if (style != Style::cubes)
        for (int i = 0; i < 3; ++i)
            s.pad(at, barLength, midi(chord.notes[i]), style == Style::drone ? 0.09f : 0.06f,
                  -0.5f + 0.5f * static_cast<float>(i));
    if (style == Style::drone)
        return;
    // Kick.
    if (drums) {
        for (int b = 0; b < 4; ++b) {
            const bool onBeat = style == Style::cubes || style == Style::tunnel || b % 2 == 0;
            if (style == Style::pulse && b != 0)
                continue;
            if (style == Style::head && b != 0)
                continue;
            if (onBeat)
                s.kick(at + b * beat, style == Style::cubes ? 0.95f : 0.8f);
        }
    }
    // Snare on 2 and 4 (half time in the head part).
    if (style == Style::groove || style == Style::spliney || style == Style::tunnel ||
        style == Style::cubes || style == Style::tubes)
        for (int b : {1, 3})
            s.snare(at + b * beat, 0.55f);
    if (style == Style::head)
        s.snare(at + 2 * beat, 0.35f);
    // Hats in eighths.
    if (drums || style == Style::breakdown)
        for (int e = 0; e < 8; ++e)
            s.hat(at + e * beat / 2, e % 2 == 1 ? 0.9f : 0.5f, style == Style::cubes && e % 4 == 3);
    // Bass.
    if (style != Style::intro && style != Style::breakdown) {
        const float f = midi(chord.root);
        if (style == Style::head || style == Style::flow || style == Style::outro) {
            s.bass(at, barLength * 0.9, f, 0.35f);
        } else {
            for (int e = 0; e < 8; ++e) {
                const int octave =
                    (style == Style::cubes || style == Style::tunnel) && e % 2 == 1 ? 12 : 0;
                s.bass(at + e * beat / 2, beat / 2 * 0.8, midi(chord.root + octave), 0.3f);
            }
        }
    }
    // Arpeggio.
    if (style != Style::cubes && style != Style::octopus) {
        const int steps = style == Style::flow ? 16 : 8;
        for (int e = 0; e < steps; ++e) {
            const int note = chord.notes[e % 3] + 12 + (e % 6 == 5 ? 12 : 0);
            const bool sparse =
                style == Style::intro || style == Style::head || style == Style::calm;
            if (sparse && e % 2 == 1)
                continue;
            s.pluck(at + e * barLength / steps, midi(note), 0.12f, e % 2 == 0 ? -0.3f : 0.3f);
        }
    }
    // Lead on its two-bar motif.
    if (style == Style::spliney || style == Style::tunnel || style == Style::tubes) {
        for (const Note& n : motif) {
            const double b = n.beat - (bar % 2 == 0 ? 0 : 4);
            if (b < 0 || b >= 4)
                continue;
            s.lead(at + b * beat, n.length * beat * 0.9, midi(n.note - (bar % 4 >= 2 ? 2 : 0)),
                   0.13f);
        }
    }
}

Style styleA(int bar) {
    if (bar < 4)
        return Style::intro;
    if (bar < 10)
        return Style::pulse;
    if (bar < 20)
        return Style::groove;
    if (bar < 27)
        return Style::breakdown;
    return Style::spliney;
}

Style styleB(int bar) {
    if (bar < 8)
        return Style::head;
    if (bar < 19)
        return Style::octopus;
    if (bar < 28)
        return Style::tunnel;
    if (bar < 36)
        return Style::flow;
    if (bar < 48)
        return Style::cubes;
    if (bar < 50)
        return Style::calm;
    if (bar < 58)
        return Style::tubes;
    return Style::outro;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = "media/fmod/music.ogg";
    double seconds = songLength;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "compose_music: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (!(seconds > 0 && seconds <= songLength)) {
        std::fprintf(stderr, "compose_music: --seconds must be above 0 and at most %g\n",
                     songLength);
        return 2;
    }
    Synth s(seconds);
    for (int bar = 0; bar < barsA; ++bar)
        playBar(s, bar * 4 * beatA, beatA, bar, styleA(bar));
    // The white fade (86.5 – 89.7 s): a drone with a riser into it.
    const double endA = barsA * 4 * beatA;
    playBar(s, endA, (startB - endA) / 4, 0, Style::drone);
    s.riser(endA, 86.5 - endA, 0.8f);
    for (int bar = 0; startB + bar * 4 * beatB < songLength - 0.5; ++bar)
        playBar(s, startB + bar * 4 * beatB, beatB, bar, styleB(bar));
    for (double t : octopusHits)
        s.tom(t, 110.0f, 0.9f);
    for (double t : accents)
        s.crash(t, 1.0f);
    s.master(253.0, 257.0);
    std::string reason;
    if (!writeOggVorbis(out, s.left, s.right, Synth::rate, 0.25f, reason)) {
        std::fprintf(stderr, "compose_music: %s\n", reason.c_str());
        return 1;
    }
    std::printf("compose_music: wrote %s (%.1f s)\n", out.c_str(), seconds);
    return 0;
}

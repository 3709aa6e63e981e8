#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded sound: interleaved stereo float samples at the mixer's rate.
struct moAudioClip {
    static constexpr int rate = 44100;
    // A sound file larger than this is refused (the music is a few MB).
    static constexpr std::uint64_t maxFileBytes = 256ull << 20;
    std::vector<float> samples; // left, right, left, right …
    // Empty, or why only part of the stream could be decoded (it plays the
    // part that could).
    std::string damage;
    std::size_t frames() const { return samples.size() / 2; }

    // Decodes an Ogg Vorbis file (mono or stereo, any rate; resampled
    // linearly to the mixer's rate). Null with a reason on failure.
    static std::shared_ptr<const moAudioClip> loadOgg(const std::string& path, std::string& reason);
    // The same from memory (tests).
    static std::shared_ptr<const moAudioClip> decodeOgg(const unsigned char* data, int size,
                                                        std::string& reason);
};

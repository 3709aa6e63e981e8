#include "audio/moAudioClip.h"

#define STB_VORBIS_HEADER_ONLY // the implementation comes with libstb
#include <stb_vorbis.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

std::shared_ptr<const moAudioClip> fromPcm(const short* pcm, int frames, int channels,
                                           int sampleRate) {
    auto clip = std::make_shared<moAudioClip>();
    const double step = static_cast<double>(sampleRate) / moAudioClip::rate;
    const auto outFrames = static_cast<std::size_t>(frames / step);
    clip->samples.resize(outFrames * 2);
    auto sample = [&](int frame, int channel) {
        return static_cast<float>(pcm[frame * channels + (channels == 1 ? 0 : channel)]) / 32768.0f;
    };
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = static_cast<double>(i) * step;
        const int a = static_cast<int>(at);
        const int b = a + 1 < frames ? a + 1 : a;
        const float t = static_cast<float>(at - a);
        for (int c = 0; c < 2; ++c)
            clip->samples[i * 2 + static_cast<std::size_t>(c)] =
                sample(a, c) + (sample(b, c) - sample(a, c)) * t;
    }
    return clip;
}

} // namespace

std::shared_ptr<const moAudioClip> moAudioClip::decodeOgg(const unsigned char* data, int size,
                                                          std::string& reason) {
    int channels = 0, sampleRate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(data, size, &channels, &sampleRate, &pcm);
    if (frames < 0 || pcm == nullptr || channels < 1 || sampleRate <= 0) {
        std::free(pcm);
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    auto clip = fromPcm(pcm, frames, channels, sampleRate);
    std::free(pcm);
    return clip;
}

std::shared_ptr<const moAudioClip> moAudioClip::loadOgg(const std::string& path,
                                                        std::string& reason) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = "cannot open " + path;
        return nullptr;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    auto clip = decodeOgg(bytes.data(), static_cast<int>(bytes.size()), reason);
    if (clip == nullptr)
        reason = path + ": " + reason;
    return clip;
}

#include "audio/moAudioClip.h"

#define STB_VORBIS_HEADER_ONLY // the implementation comes with libstb
#include <stb_vorbis.h>

#include "core/moFileRead.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::shared_ptr<moAudioClip> fromPcm(const short* pcm, int frames, int channels, int sampleRate) {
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

// The granule position (samples up to its end) of the last Ogg page in the
// data: the stream's length as written; 0 when there is none.
std::uint64_t lastGranule(const unsigned char* data, int size) {
    for (int at = size - 27; at >= 0; --at) {
        if (data[at] == 'O' && data[at + 1] == 'g' && data[at + 2] == 'g' && data[at + 3] == 'S' &&
            data[at + 4] == 0) {
            std::uint64_t granule = 0;
            for (int i = 7; i >= 0; --i)
                granule = granule << 8 | data[at + 6 + i];
            // -1 marks a page on which no packet ends.
            return granule == ~std::uint64_t{0} ? 0 : granule;
        }
    }
    return 0;
}

} // namespace

std::shared_ptr<const moAudioClip> moAudioClip::decodeOgg(const unsigned char* data, int size,
                                                          std::string& reason) {
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(data, size, &error, nullptr);
    if (vorbis == nullptr) {
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const int channels = info.channels;
    const int sampleRate = static_cast<int>(info.sample_rate);
    if (channels < 1 || sampleRate <= 0) {
        stb_vorbis_close(vorbis);
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    // The length the stream's last page declares; the decoder stops early
    // at data it cannot decode.
    const std::uint64_t declared = lastGranule(data, size);
    std::vector<short> pcm;
    std::vector<short> block(static_cast<std::size_t>(4096 * channels));
    for (;;) {
        const int frames = stb_vorbis_get_samples_short_interleaved(vorbis, channels, block.data(),
                                                                    static_cast<int>(block.size()));
        if (frames <= 0)
            break;
        pcm.insert(pcm.end(), block.begin(), block.begin() + frames * channels);
    }
    stb_vorbis_close(vorbis);
    const int frames = static_cast<int>(pcm.size()) / channels;
    auto clip = fromPcm(pcm.data(), frames, channels, sampleRate);
    // An intact stream decodes to exactly its declared length.
    if (declared > 0 && static_cast<std::uint64_t>(frames) + 1024u < declared) {
        auto seconds = [sampleRate](double n) { return std::to_string(n / sampleRate); };
        clip->damage = "corrupt data: it decodes for " + seconds(frames) + " s of " +
                       seconds(static_cast<double>(declared)) + " s";
    }
    return clip;
}

std::shared_ptr<const moAudioClip> moAudioClip::loadOgg(const std::string& path,
                                                        std::string& reason) {
    std::vector<unsigned char> bytes;
    if (!moReadWholeFile(path, maxFileBytes, bytes, reason)) {
        reason = path + ": " + reason;
        return nullptr;
    }
    auto clip = decodeOgg(bytes.data(), static_cast<int>(bytes.size()), reason);
    if (clip == nullptr)
        reason = path + ": " + reason;
    return clip;
}

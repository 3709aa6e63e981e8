#include "audio/moAudioClip.h"

#define STB_VORBIS_HEADER_ONLY // the implementation comes with libstb
#include <stb_vorbis.h>

#include "core/moFileRead.h"
#include "core/moUserMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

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

// Source frames per output frame, and the output length of `frames` source
// frames: how the linear resampling steps.
double stepOf(int sourceRate) {
    return static_cast<double>(sourceRate) / moAudioClip::rate;
}
// A length a damaged last page may claim is believed up to a day.
constexpr double maxOutputFrames = 24.0 * 3600.0 * moAudioClip::rate;
std::size_t outputFrames(std::uint64_t frames, int sourceRate) {
    return static_cast<std::size_t>(
        std::min(static_cast<double>(frames) / stepOf(sourceRate), maxOutputFrames));
}

// Opens a decoder that works inside `arena` only: nothing it allocates can
// outlive it, even when a damaged stream makes it give up half way (the
// library's own allocations leak on some of those paths), and what a stream
// can make it take is bounded. The arena grows for streams that need more.
stb_vorbis* openDecoder(const unsigned char* data, int size, std::unique_ptr<char[]>& arena) {
    for (int bytes = 1 << 20; bytes <= (64 << 20); bytes *= 4) {
        arena = std::make_unique<char[]>(static_cast<std::size_t>(bytes));
        const stb_vorbis_alloc block{arena.get(), bytes};
        int error = 0;
        if (stb_vorbis* decoder = stb_vorbis_open_memory(data, size, &error, &block))
            return decoder;
        if (error != VORBIS_outofmem)
            break;
    }
    arena.reset();
    return nullptr;
}

constexpr std::size_t blockFrames = 4096;

} // namespace

std::shared_ptr<const moAudioClip> moAudioClip::openOgg(std::vector<unsigned char> bytes,
                                                        const std::string& name,
                                                        std::string& reason) {
    std::unique_ptr<char[]> arena;
    stb_vorbis* vorbis = openDecoder(bytes.data(), static_cast<int>(bytes.size()), arena);
    if (vorbis == nullptr) {
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    stb_vorbis_close(vorbis);
    if (info.channels < 1 || info.sample_rate == 0) {
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    auto clip = std::make_shared<moAudioClip>();
    clip->channels = info.channels;
    clip->sourceRate = static_cast<int>(info.sample_rate);
    clip->streamFrames =
        outputFrames(lastGranule(bytes.data(), static_cast<int>(bytes.size())), clip->sourceRate);
    clip->name = name;
    clip->encoded = std::move(bytes);
    if (clip->streamFrames == 0) {
        reason = "an Ogg Vorbis stream without length";
        return nullptr;
    }
    return clip;
}

std::shared_ptr<const moAudioClip> moAudioClip::decodeOgg(const unsigned char* data, int size,
                                                          std::string& reason) {
    std::shared_ptr<const moAudioClip> stream =
        openOgg(std::vector<unsigned char>(data, data + size), "", reason);
    if (stream == nullptr)
        return nullptr;
    auto clip = std::make_shared<moAudioClip>();
    moAudioStream reader(stream);
    reader.quiet = true;
    // Grows with what decodes, not with the length the last page claims.
    std::size_t got = 0;
    while (got < stream->frames()) {
        const std::size_t block = std::min<std::size_t>(stream->frames() - got, 1 << 16);
        clip->samples.resize((got + block) * 2);
        const std::size_t read = reader.read(clip->samples.data() + got * 2, block);
        got += read;
        if (read < block)
            break;
    }
    clip->samples.resize(got * 2);
    if (got < stream->frames()) {
        const auto seconds = [](std::size_t n) { return std::to_string(double(n) / rate); };
        clip->damage = "corrupt data: it decodes for " + seconds(got) + " s of " +
                       seconds(stream->frames()) + " s";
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
    auto clip = openOgg(std::move(bytes), path, reason);
    if (clip == nullptr)
        reason = path + ": " + reason;
    return clip;
}

moAudioStream::moAudioStream(std::shared_ptr<const moAudioClip> clip) : clip_(std::move(clip)) {
    if (clip_->isStream()) {
        decoder_ =
            openDecoder(clip_->encoded.data(), static_cast<int>(clip_->encoded.size()), arena_);
        block_.resize(blockFrames * static_cast<std::size_t>(clip_->channels));
        window_.reserve((2 * blockFrames + 4) * static_cast<std::size_t>(clip_->channels));
        decoderDone_ = decoder_ == nullptr;
    }
}

moAudioStream::~moAudioStream() {
    if (decoder_ != nullptr)
        stb_vorbis_close(decoder_);
}

bool moAudioStream::ensure(std::size_t frame) {
    const auto channels = static_cast<std::size_t>(clip_->channels);
    // Keep the window from the frame before on; decode until the frame after
    // it is there (or the stream ends).
    while (!decoderDone_ && decodedFrames_ <= frame + 1) {
        if (frame > windowStart_ + 1) {
            const std::size_t drop =
                std::min(frame - 1 - windowStart_, decodedFrames_ - windowStart_);
            window_.erase(window_.begin(), window_.begin() + static_cast<long>(drop * channels));
            windowStart_ += drop;
        }
        const int got = stb_vorbis_get_samples_short_interleaved(
            decoder_, clip_->channels, block_.data(), static_cast<int>(block_.size()));
        if (got <= 0) {
            decoderDone_ = true;
            break;
        }
        window_.insert(window_.end(), block_.begin(),
                       block_.begin() +
                           static_cast<long>(static_cast<std::size_t>(got) * channels));
        decodedFrames_ += static_cast<std::size_t>(got);
    }
    return frame < decodedFrames_;
}

float moAudioStream::source(std::size_t frame, int channel) const {
    const auto channels = static_cast<std::size_t>(clip_->channels);
    const std::size_t index = (frame - windowStart_) * channels +
                              (channels == 1 ? 0u : static_cast<std::size_t>(channel));
    return static_cast<float>(window_[index]) / 32768.0f;
}

std::size_t moAudioStream::skip(std::size_t frames) {
    constexpr std::size_t chunk = 4096;
    std::vector<float> scratch(chunk * 2);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = read(scratch.data(), std::min(chunk, frames - done));
        done += n;
        if (n == 0)
            break;
    }
    return done;
}

std::size_t moAudioStream::read(float* out, std::size_t frames) {
    const std::size_t total = clip_->frames();
    const std::size_t n = std::min(frames, total - std::min(position_, total));
    if (!clip_->isStream()) {
        std::copy_n(clip_->samples.data() + position_ * 2, n * 2, out);
        position_ += n;
        finished_ = position_ >= total;
        return n;
    }
    const double step = stepOf(clip_->sourceRate);
    std::size_t written = 0;
    for (; written < n; ++written) {
        const double at = static_cast<double>(position_) * step;
        const auto a = static_cast<std::size_t>(at);
        if (!ensure(a)) {
            // The data ended before the length the stream declares.
            if (!finished_ && !quiet)
                moTellUser(clip_->name + ": corrupt data: it decodes for " +
                           std::to_string(double(position_) / moAudioClip::rate) + " s of " +
                           std::to_string(double(total) / moAudioClip::rate) + " s");
            finished_ = true;
            return written;
        }
        const std::size_t b = a + 1 < decodedFrames_ ? a + 1 : a;
        const float t = static_cast<float>(at - static_cast<double>(a));
        for (int c = 0; c < 2; ++c) {
            const float sa = source(a, c), sb = source(b, c);
            out[written * 2 + static_cast<std::size_t>(c)] = sa + (sb - sa) * t;
        }
        ++position_;
    }
    finished_ = position_ >= total;
    return written;
}

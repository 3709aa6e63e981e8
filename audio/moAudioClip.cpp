/*
 * Turns Ogg Vorbis bytes into interleaved stereo floats at 44100 Hz, either while they are read or
 * all at once. openOgg opens a decoder just to check the stream and learn its format, takes the
 * length from the last page and keeps the bytes encoded in the clip. Each moAudioStream then opens
 * a decoder of its own over those bytes, holds a sliding window of decoded source frames and
 * interpolates between neighbours. decodeOgg drains such a stream into memory, so both kinds of
 * clip give the same values. Streams move forward only, because frames that leave the window are
 * gone.
 */
#include "audio/moAudioClip.h"

#include <vorbis/vorbisfile.h>

#include "core/moFileRead.h"
#include "core/moUserMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The last Ogg page in the data: its granule position (samples up to its
// end: the stream's length as written; 0 when there is none), and whether
// the stream ends there as written (the page is whole and marks the end).
struct LastPage {
    std::uint64_t granule = 0;
    bool endsStream = false;
};

// Searches backwards, so the first match is the last page. 27 is the fixed length of an Ogg page
// header; with fewer bytes than that the loop never runs and the length stays 0.
LastPage lastPage(const unsigned char* data, int size) {
    for (int at = size - 27; at >= 0; --at) {
        if (data[at] == 'O' && data[at + 1] == 'g' && data[at + 2] == 'g' && data[at + 3] == 'S' &&
            data[at + 4] == 0) {
            // The granule position is stored low byte first, so the loop starts at the highest
            // byte: 44 AC 00 00 00 00 00 00 (hex) gives 44100.
            LastPage page;
            for (int i = 7; i >= 0; --i)
                page.granule = page.granule << 8 | data[at + 6 + i];
            // -1 marks a page on which no packet ends.
            if (page.granule == ~std::uint64_t{0})
                page.granule = 0;
            // The segment table after the header lists the sizes that make up the page's body. A
            // page at 1000 with two segments of 255 and 10 bytes ends at 1000 + 27 + 2 + 265 =
            // 1294, so it is whole only if size is at least 1294. The bound on i keeps a table
            // that is itself cut off from being read past the data.
            const int segments = data[at + 26];
            long end = at + 27L + segments;
            for (int i = 0; i < segments && at + 27 + i < size; ++i)
                end += data[at + 27 + i];
            // Bit 0x04 of the header flags marks the last page of a logical stream.
            page.endsStream = (data[at + 5] & 0x04) != 0 && end <= size;
            return page;
        }
    }
    return {};
}

// Source frames per output frame, and the output length of `frames` source
// frames: how the linear resampling steps.
double stepOf(int sourceRate) {
    // 22050 Hz gives 0.5, so each source frame spans two output frames.
    return static_cast<double>(sourceRate) / moAudioClip::rate;
}
// A length a damaged last page may claim is believed up to a day.
constexpr double maxOutputFrames = 24.0 * 3600.0 * moAudioClip::rate;
// 22050 frames at 22050 Hz become 44100. The cap is applied while the value is still a double, so
// a huge granule position cannot overflow the conversion to an integer.
std::size_t outputFrames(std::uint64_t frames, int sourceRate) {
    return static_cast<std::size_t>(
        std::min(static_cast<double>(frames) / stepOf(sourceRate), maxOutputFrames));
}

// The bytes a decoder reads, as libvorbisfile's callbacks see them.
struct MemorySource {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Stays within 0 and size: readSource relies on that for its subtraction, and seekSource
    // refuses to leave the range.
    std::size_t position = 0;
};

// Follows fread: the answer counts whole items, not bytes, and 0 at the end of the data tells the
// library that nothing is left.
std::size_t readSource(void* into, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<MemorySource*>(source);
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, m->size - m->position);
    std::copy_n(m->data + m->position, n, static_cast<unsigned char*>(into));
    m->position += n;
    return size == 0 ? 0 : n / size;
}

// Follows fseek. Any whence other than SEEK_SET and SEEK_CUR counts from the end: with 100 bytes,
// offset -10 leads to 90. Seeking exactly to the end is allowed, and a refused seek leaves the
// position as it was.
int seekSource(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemorySource*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->position)
                                                  : static_cast<ogg_int64_t>(m->size);
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(m->size))
        return -1;
    m->position = static_cast<std::size_t>(to);
    return 0;
}

long tellSource(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

} // namespace

// An Ogg Vorbis decoder over bytes in memory (libvorbisfile: the reference
// decoder, hardened against damaged streams).
struct moVorbisDecoder {
    // The library keeps a pointer to this member, so the decoder must stay at one address; hence
    // it lives behind a unique_ptr and cannot be copied.
    MemorySource source;
    OggVorbis_File file{};
    int channels = 0;
    long rate = 0;

    // Null when the bytes are no Ogg Vorbis stream it can decode.
    static std::unique_ptr<moVorbisDecoder> open(const unsigned char* data, std::size_t size) {
        auto d = std::make_unique<moVorbisDecoder>();
        d->source = MemorySource{data, size, 0};
        // The null entry is the close callback: the bytes belong to the caller, who must keep them
        // alive as long as the decoder reads.
        const ov_callbacks callbacks{readSource, seekSource, nullptr, tellSource};
        if (ov_open_callbacks(&d->source, &d->file, nullptr, 0, callbacks) != 0)
            return nullptr;
        // Set before the checks below, so that their early returns still release the library's
        // state. When opening itself fails, the library has already cleaned up and ov_clear must
        // not run.
        d->opened = true;
        const vorbis_info* info = ov_info(&d->file, -1);
        if (info == nullptr || info->channels < 1 || info->rate <= 0)
            return nullptr;
        d->channels = info->channels;
        d->rate = info->rate;
        return d;
    }
    moVorbisDecoder() = default;
    moVorbisDecoder(const moVorbisDecoder&) = delete;
    moVorbisDecoder& operator=(const moVorbisDecoder&) = delete;
    ~moVorbisDecoder() {
        if (opened)
            ov_clear(&file);
    }

    // Up to `frames` frames of 16-bit interleaved samples; 0 at the end, at
    // damaged data, or where a chained stream changes its channel count.
    int read(short* out, int frames) {
        // One ov_read call may give far less than was asked for, so the loop goes on until the
        // block is full. The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
        int got = 0;
        while (got < frames) {
            int link = 0;
            const long bytes = ov_read(&file, reinterpret_cast<char*>(out + got * channels),
                                       (frames - got) * channels * 2, 0, 2, 1, &link);
            if (bytes <= 0)
                break;
            const vorbis_info* info = ov_info(&file, link);
            // The samples just written came from the other stream layout; leaving before got grows
            // keeps them out of the count.
            if (info == nullptr || info->channels != channels)
                break;
            // In stereo a frame takes 4 bytes, so 4096 bytes are 1024 frames.
            got += static_cast<int>(bytes / (2 * channels));
        }
        return got;
    }

private:
    bool opened = false;
};

namespace {

// Frames decoded at a time while streaming.
constexpr std::size_t blockFrames = 4096;

} // namespace

std::shared_ptr<const moAudioClip> moAudioClip::openOgg(std::vector<unsigned char> bytes,
                                                        const std::string& name,
                                                        std::string& reason) {
    const auto decoder = moVorbisDecoder::open(bytes.data(), bytes.size());
    // The upper limit on the rate also keeps the conversion to int below in range.
    if (decoder == nullptr || decoder->rate > 1000000) {
        reason = "not an Ogg Vorbis stream it can decode";
        return nullptr;
    }
    auto clip = std::make_shared<moAudioClip>();
    clip->channels = decoder->channels;
    clip->sourceRate = static_cast<int>(decoder->rate);
    // Has to come before bytes is moved into the clip.
    const LastPage last = lastPage(bytes.data(), static_cast<int>(bytes.size()));
    clip->streamFrames = outputFrames(last.granule, clip->sourceRate);
    if (!last.endsStream && clip->streamFrames > 0)
        clip->damage = "cut short (its end is missing): it plays for " +
                       std::to_string(static_cast<double>(clip->streamFrames) / rate) + " s";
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
    // The shortfall is reported through clip->damage below instead.
    reader.quiet = true;
    // Grows with what decodes, not with the length the last page claims.
    std::size_t got = 0;
    while (got < stream->frames()) {
        // 100000 frames are read as 65536 and then 34464.
        const std::size_t block = std::min<std::size_t>(stream->frames() - got, 1 << 16);
        clip->samples.resize((got + block) * 2);
        const std::size_t read = reader.read(clip->samples.data() + got * 2, block);
        got += read;
        if (read < block)
            break;
    }
    // Cuts off the part of the last block that was never filled.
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

// With a decoder per stream, one clip can play several times at once, each at its own place. If
// the decoder cannot be opened, decoderDone_ makes the first read of a frame end the stream.
moAudioStream::moAudioStream(std::shared_ptr<const moAudioClip> clip) : clip_(std::move(clip)) {
    if (clip_->isStream()) {
        decoder_ = moVorbisDecoder::open(clip_->encoded.data(), clip_->encoded.size());
        block_.resize(blockFrames * static_cast<std::size_t>(clip_->channels));
        // Before a block is added, ensure leaves at most two old frames in the window, so this
        // capacity spares it any reallocation while playing.
        window_.reserve((2 * blockFrames + 4) * static_cast<std::size_t>(clip_->channels));
        decoderDone_ = decoder_ == nullptr;
    }
}

// Defined here because moVorbisDecoder is complete only in this file. decoder_ is declared after
// clip_ and so is destroyed first, before the bytes it reads can go.
moAudioStream::~moAudioStream() = default;

// With 4096 frames decoded from 0, asking for frame 4095 also needs 4096: frames 0 to 4093 are
// dropped, 4094 and 4095 stay, and the next block follows them. Later calls must not ask for an
// earlier frame than that.
bool moAudioStream::ensure(std::size_t frame) {
    const auto channels = static_cast<std::size_t>(clip_->channels);
    // Keep the window from the frame before on; decode until the frame after
    // it is there (or the stream ends).
    while (!decoderDone_ && decodedFrames_ <= frame + 1) {
        if (frame > windowStart_ + 1) {
            // At high source rates one step can land beyond the window's end, so no more is
            // dropped than the window holds.
            const std::size_t drop =
                std::min(frame - 1 - windowStart_, decodedFrames_ - windowStart_);
            window_.erase(window_.begin(), window_.begin() + static_cast<long>(drop * channels));
            windowStart_ += drop;
        }
        const int got = decoder_->read(block_.data(), static_cast<int>(blockFrames));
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

// Needs a successful ensure for the frame first. Mono gives its one sample to both sides; dividing
// by 32768 maps 16-bit values to -1 up to just below 1, so 16384 becomes 0.5.
float moAudioStream::source(std::size_t frame, int channel) const {
    const auto channels = static_cast<std::size_t>(clip_->channels);
    const std::size_t index = (frame - windowStart_) * channels +
                              (channels == 1 ? 0u : static_cast<std::size_t>(channel));
    return static_cast<float>(window_[index]) / 32768.0f;
}

// Reads and throws away, so the time it takes grows with the distance.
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
        // Computed afresh from position_, so rounding errors do not add up over a long clip. At
        // 22050 Hz, position 3 lies at 1.5: the output is halfway between source frames 1 and 2.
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
        // The last source frame has no successor and is blended with itself.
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

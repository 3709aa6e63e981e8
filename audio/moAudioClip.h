#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A sound at the mixer's rate, interleaved stereo: either decoded samples in
// memory, or an Ogg Vorbis stream kept encoded and decoded while it plays
// (moAudioStream), so that four minutes of music take a few megabytes and
// no decoding time at start-up.
struct moAudioClip {
    static constexpr int rate = 44100;
    // A sound file larger than this is refused (the music is a few MB).
    static constexpr std::uint64_t maxFileBytes = 256ull << 20;

    std::vector<float> samples; // decoded: left, right, left, right …
    // Empty, or why only part of the stream could be decoded or why it ends
    // early (it plays the part it has).
    std::string damage;

    // An encoded stream: the file's bytes, its channels and rate, and the
    // frames it gives at the mixer's rate as its last page declares them.
    std::vector<unsigned char> encoded;
    int channels = 0;
    int sourceRate = 0;
    std::size_t streamFrames = 0;
    std::string name; // the file, for messages

    bool isStream() const { return !encoded.empty(); }
    std::size_t frames() const { return isStream() ? streamFrames : samples.size() / 2; }

    // Opens an Ogg Vorbis file (mono or stereo, any rate; resampled linearly
    // to the mixer's rate as it plays). Null with a reason on failure.
    static std::shared_ptr<const moAudioClip> loadOgg(const std::string& path, std::string& reason);
    // The same from bytes in memory; `name` names it in messages.
    static std::shared_ptr<const moAudioClip> openOgg(std::vector<unsigned char> bytes,
                                                      const std::string& name, std::string& reason);
    // Decodes a whole stream from memory at once.
    static std::shared_ptr<const moAudioClip> decodeOgg(const unsigned char* data, int size,
                                                        std::string& reason);
};

struct moVorbisDecoder;

// Reads a clip from its start as the mixer plays it: interleaved stereo
// floats at the mixer's rate, the same values whether the clip is decoded or
// streamed. A stream that ends before its declared length says so once on
// stderr.
class moAudioStream {
public:
    explicit moAudioStream(std::shared_ptr<const moAudioClip> clip);
    ~moAudioStream();
    moAudioStream(const moAudioStream&) = delete;
    moAudioStream& operator=(const moAudioStream&) = delete;

    // Writes up to `frames` frames; fewer (or 0) at the clip's end.
    std::size_t read(float* out, std::size_t frames);
    // Moves on by `frames` frames as reading them would (the same samples
    // follow as after a read); answers how many there were.
    std::size_t skip(std::size_t frames);
    bool finished() const { return finished_; }
    // Frames written (or skipped) so far: where in the clip the stream is.
    std::size_t position() const { return position_; }
    // No message when the data end early (whoever reads says it otherwise).
    bool quiet = false;

private:
    // Makes source frame `frame` (and the one after it, when there is one)
    // available in the window; false past the stream's end.
    bool ensure(std::size_t frame);
    float source(std::size_t frame, int channel) const;

    std::shared_ptr<const moAudioClip> clip_;
    std::unique_ptr<moVorbisDecoder> decoder_;
    std::size_t position_ = 0;      // frames written
    std::vector<short> window_;     // decoded source frames, interleaved
    std::size_t windowStart_ = 0;   // source frame of window_[0]
    std::size_t decodedFrames_ = 0; // source frames decoded so far
    bool decoderDone_ = false;
    bool finished_ = false;
    std::vector<short> block_;
};

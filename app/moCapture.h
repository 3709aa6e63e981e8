#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

class moMixer;

// The progress line of a capture on stderr: demo time, frames and the time
// left, at most twice a second.
class moCaptureProgress {
public:
    // The demo times the capture starts and ends at.
    moCaptureProgress(float startTime, float endTime) : start_(startTime), end_(endTime) {}
    void update(float demoTime, long long frames);
    void done();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point started_ = Clock::now();
    Clock::time_point shown_{};
    bool printed_ = false;
    float start_;
    float end_;
};

// Records the demo to a video file with its sound: every frame goes to
// ffmpeg as raw RGBA through a pipe (encoded to H.264 into a temporary file
// beside the output), the mixer's sound for that frame goes to a temporary
// WAV file, exactly 44100 / fps samples a frame on average (frame k gets
// the samples from round(k * 44100 / fps) to round((k + 1) * 44100 / fps)).
// At the end a second ffmpeg run puts the two into a third temporary file
// (AAC sound for .mp4 and .mov, lossless FLAC for .mkv), ffprobe checks that
// it holds every frame and the sound, and only then is it renamed to the
// output: a failed capture never touches a file the user already has.
// ffmpeg runs in a process group of its own, so that Ctrl+C in a terminal
// reaches only the program, which then finishes what it has.
class moCapture {
public:
    moCapture() = default;
    ~moCapture();
    moCapture(const moCapture&) = delete;
    moCapture& operator=(const moCapture&) = delete;

    // Whether ffmpeg and ffprobe can be run (found on the PATH).
    static bool ffmpegAvailable();
    // Whether the file's name ends in a container the capture writes:
    // .mp4, .mov or .mkv, in any case.
    static bool knownContainer(const std::string& path);
    // Starts the encoder; false, with the reason, when it cannot (the output
    // is a folder or a device, or its folder cannot take new files).
    bool begin(const std::string& output, int width, int height, int fps, std::string& error);
    // One frame: its pixels (top row first, RGBA) and its share of the sound,
    // pulled from the mixer. False, with the reason, when writing fails.
    bool addFrame(const std::vector<std::uint8_t>& rgba, moMixer& mixer, std::string& error);
    // Ends the encoder and writes the output; false, with the reason. When
    // only the last step fails, the pictures and the sound stay in their
    // temporary files and the reason names them.
    bool finish(std::string& error);
    // Stops everything and removes the temporary files (on failure).
    void abort();

    long long frames() const { return frames_; }
    // Samples of sound for frame `frame` (0-based) at `fps` frames a second.
    static std::size_t samplesForFrame(long long frame, int fps);

private:
    bool writeAll(int fd, const void* data, std::size_t bytes, std::string& error);
    // Waits for ffmpeg; false, with how it ended, when it did not succeed.
    bool waitFfmpeg(pid_t pid, const char* what, std::string& error);
    bool mux(std::string& error);
    void removeTemporaries();

    std::string output_;
    std::string videoPath_;
    std::string audioPath_;
    std::string muxPath_;
    int fps_ = 60;
    pid_t encoder_ = -1;
    int pipe_ = -1;
    std::FILE* audio_ = nullptr;
    long long frames_ = 0;
    std::size_t samples_ = 0;
    std::vector<float> mix_;
    std::vector<std::int16_t> pcm_;
};

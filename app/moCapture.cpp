#include "app/moCapture.h"

#include "audio/moAudioClip.h"
#include "audio/moMixer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

// Runs ffmpeg with `args` (no shell), its standard input from `stdinFd` (or
// /dev/null), its output to /dev/null and its errors to ours.
pid_t spawnFfmpeg(const std::vector<std::string>& args, int stdinFd, std::string& error) {
    std::vector<char*> argv;
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::string("cannot run ffmpeg: ") + std::strerror(rc);
        return -1;
    }
    return pid;
}

void putLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 16-bit stereo WAV header for `samples` frames.
std::vector<std::uint8_t> wavHeader(std::size_t samples) {
    const auto data = static_cast<std::uint32_t>(samples * 4);
    std::vector<std::uint8_t> h(44);
    std::memcpy(h.data(), "RIFF", 4);
    putLittle(&h[4], 36 + data, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLittle(&h[16], 16, 4);
    putLittle(&h[20], 1, 2); // PCM
    putLittle(&h[22], 2, 2);
    putLittle(&h[24], moAudioClip::rate, 4);
    putLittle(&h[28], moAudioClip::rate * 4, 4);
    putLittle(&h[32], 4, 2);
    putLittle(&h[34], 16, 2);
    std::memcpy(&h[36], "data", 4);
    putLittle(&h[40], data, 4);
    return h;
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

moCapture::~moCapture() {
    abort();
}

bool moCapture::ffmpegAvailable() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, colon - from);
        if (!dir.empty() && access((dir + "/ffmpeg").c_str(), X_OK) == 0)
            return true;
        from = colon + 1;
    }
    return false;
}

std::size_t moCapture::samplesForFrame(long long frame, int fps) {
    const auto at = [fps](long long k) {
        return static_cast<std::size_t>(
            std::llround(static_cast<double>(k) * moAudioClip::rate / static_cast<double>(fps)));
    };
    return at(frame + 1) - at(frame);
}

bool moCapture::begin(const std::string& output, int width, int height, int fps,
                      std::string& error) {
    output_ = output;
    fps_ = fps;
    videoPath_ = output + ".video.mkv";
    audioPath_ = output + ".sound.wav";
    audio_ = std::fopen(audioPath_.c_str(), "wb");
    if (audio_ == nullptr) {
        error = audioPath_ + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<std::uint8_t> header = wavHeader(0);
    std::fwrite(header.data(), 1, header.size(), audio_);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        abort();
        return false;
    }
    // A dead encoder must give a write error here, not end the program.
    signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    encoder_ = spawnFfmpeg({"-y",     "-f",   "rawvideo",   "-pix_fmt",          "rgba",
                            "-s",     size,   "-framerate", std::to_string(fps), "-i",
                            "pipe:0", "-c:v", "libx264",    "-preset",           "medium",
                            "-crf",   "18",   "-pix_fmt",   "yuv420p",           videoPath_},
                           fds[0], error);
    close(fds[0]);
    pipe_ = fds[1];
    if (encoder_ < 0) {
        abort();
        return false;
    }
    return true;
}

bool moCapture::writeAll(int fd, const void* data, std::size_t bytes, std::string& error) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno == EPIPE ? "ffmpeg stopped taking frames (see its message above)"
                                   : std::string("cannot write to ffmpeg: ") + std::strerror(errno);
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool moCapture::addFrame(const std::vector<std::uint8_t>& rgba, moMixer& mixer,
                         std::string& error) {
    if (pipe_ < 0 || audio_ == nullptr) {
        error = "the capture is not running";
        return false;
    }
    const std::size_t samples = samplesForFrame(frames_, fps_);
    mix_.resize(samples * 2);
    pcm_.resize(samples * 2);
    mixer.mix(mix_.data(), samples);
    for (std::size_t i = 0; i < mix_.size(); ++i) {
        const float v = std::clamp(mix_[i], -1.0f, 32767.0f / 32768.0f);
        pcm_[i] = static_cast<std::int16_t>(std::lround(v * 32768.0f));
    }
    if (std::fwrite(pcm_.data(), sizeof(std::int16_t), pcm_.size(), audio_) != pcm_.size()) {
        error = audioPath_ + ": " + std::strerror(errno);
        return false;
    }
    samples_ += samples;
    if (!writeAll(pipe_, rgba.data(), rgba.size(), error))
        return false;
    ++frames_;
    return true;
}

bool moCapture::waitEncoder(pid_t pid, const char* what, std::string& error) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost ffmpeg (") + what + ")";
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = std::string("ffmpeg failed while ") + what +
            (WIFSIGNALED(status) ? " (killed by signal " + std::to_string(WTERMSIG(status)) + ")"
                                 : " (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
    return false;
}

bool moCapture::finish(std::string& error) {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    const pid_t encoder = encoder_;
    encoder_ = -1;
    bool ok = encoder >= 0 && waitEncoder(encoder, "encoding the pictures", error);
    if (audio_ != nullptr) {
        const std::vector<std::uint8_t> header = wavHeader(samples_);
        const bool written = std::fseek(audio_, 0, SEEK_SET) == 0 &&
                             std::fwrite(header.data(), 1, header.size(), audio_) == header.size();
        if (std::fclose(audio_) != 0 || !written) {
            if (ok)
                error = audioPath_ + ": " + std::strerror(errno);
            ok = false;
        }
        audio_ = nullptr;
    }
    if (ok) {
        const std::string ext = lowerExtension(output_);
        std::vector<std::string> codec =
            ext == ".mkv" ? std::vector<std::string>{"-c:a", "flac"}
                          : std::vector<std::string>{"-c:a", "aac", "-b:a", "256k"};
        std::vector<std::string> args = {"-y",  "-i",   videoPath_, "-i",   audioPath_, "-map",
                                         "0:v", "-map", "1:a",      "-c:v", "copy"};
        args.insert(args.end(), codec.begin(), codec.end());
        if (ext == ".mp4" || ext == ".mov")
            args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back(output_);
        const pid_t muxer = spawnFfmpeg(args, -1, error);
        ok = muxer >= 0 && waitEncoder(muxer, "putting pictures and sound together", error);
    }
    removeTemporaries();
    return ok;
}

void moCapture::abort() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (encoder_ >= 0) {
        kill(encoder_, SIGTERM);
        int status = 0;
        waitpid(encoder_, &status, 0);
        encoder_ = -1;
    }
    if (audio_ != nullptr) {
        std::fclose(audio_);
        audio_ = nullptr;
    }
    removeTemporaries();
}

void moCapture::removeTemporaries() {
    std::error_code ec;
    if (!videoPath_.empty())
        std::filesystem::remove(videoPath_, ec);
    if (!audioPath_.empty())
        std::filesystem::remove(audioPath_, ec);
}

void moCaptureProgress::update(float demoTime, long long frames) {
    const Clock::time_point now = Clock::now();
    if (now - shown_ < std::chrono::milliseconds(500))
        return;
    shown_ = now;
    const double demoLength = end_;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const double done = std::max(0.0, static_cast<double>(demoTime));
    const double left = done > 0.0 ? elapsed * (demoLength - done) / done : 0.0;
    const auto seconds = static_cast<long long>(std::max(0.0, left));
    std::fprintf(stderr, "\rcapture: demo %6.1f s of %.0f, %lld frames, about %lld:%02lld left   ",
                 done, demoLength, frames, seconds / 60, seconds % 60);
    std::fflush(stderr);
    printed_ = true;
}

void moCaptureProgress::done() {
    if (printed_)
        std::fputc('\n', stderr);
    printed_ = false;
}

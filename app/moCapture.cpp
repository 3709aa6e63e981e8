/*
 * Records a run as a film by handing pictures and sound to ffmpeg child processes. begin makes
 * three temporary files beside the output and starts an encoder that reads raw pictures from a
 * pipe; addFrame, called once per frame, appends that frame's sound to a WAV file and its picture
 * to the pipe. finish ends both streams, and mux joins them, reads the result back with ffprobe
 * and renames it onto the output, which stays untouched until then. frames_ and samples_ carry the
 * counts that the read-back and the WAV header need. abort drops whatever is under way.
 */
#include "app/moCapture.h"

#include "audio/moAudioClip.h"
#include "audio/moMixer.h"
#include "core/moOutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

// POSIX leaves this declaration to the program; through it the children get our environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs `program` with `args` (no shell) in a process group of its own, its
// standard input from `stdinFd` (or /dev/null), its output to `stdoutFd` (or
// /dev/null) and its errors to ours, or to /dev/null when `quiet`.
pid_t spawn(const char* program, const std::vector<std::string>& args, int stdinFd, int stdoutFd,
            bool quiet, std::string& error) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken once `all` is complete, since growing it would move the strings; it
    // must also outlive the spawn call.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across exec, while a descriptor opened with O_CLOEXEC
    // closes in the child.
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, and begin ignores SIGPIPE, so the child gets
    // the default actions back.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 means a new group named after the child. Ctrl+C in the terminal then does not reach
    // the encoder, and finish can still complete the film.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno.
    if (rc != 0) {
        error = std::string("cannot run ") + program + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

pid_t spawnFfmpeg(const std::vector<std::string>& args, int stdinFd, std::string& error) {
    // -nostdin keeps ffmpeg from taking its standard input, which may carry the pictures, for
    // keyboard commands.
    std::vector<std::string> all = {"-nostdin", "-hide_banner", "-loglevel", "error"};
    all.insert(all.end(), args.begin(), args.end());
    return spawn("ffmpeg", all, stdinFd, -1, false, error);
}

// A path as ffmpeg must read it: a file, whatever characters its name holds
// (a name starting with '-' or holding ':' is no option or protocol).
std::string fileUrl(const std::string& path) {
    return "file:" + path;
}

// Lowest byte first, as WAV wants, whatever the host's order: 44100 in 4 bytes becomes 44 AC 00
// 00.
void putLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 16-bit stereo WAV header for `samples` frames.
std::vector<std::uint8_t> wavHeader(std::size_t samples) {
    const auto data = static_cast<std::uint32_t>(samples * 4);
    std::vector<std::uint8_t> h(44);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 bytes of header count: 1000
    // samples give 4000 bytes of data and 4036 here.
    putLittle(&h[4], 36 + data, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLittle(&h[16], 16, 4);
    putLittle(&h[20], 1, 2); // PCM
    putLittle(&h[22], 2, 2);
    putLittle(&h[24], moAudioClip::rate, 4);
    // Bytes per second, then bytes per sample frame: two channels of 2 bytes make 4.
    putLittle(&h[28], moAudioClip::rate * 4, 4);
    putLittle(&h[32], 4, 2);
    putLittle(&h[34], 16, 2);
    std::memcpy(&h[36], "data", 4);
    putLittle(&h[40], data, 4);
    return h;
}

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        // Without a further colon the end of the text closes the last entry, and `from` then
        // passes the size and ends the loop. For "/a:/b" the colons are taken at 2 and 5, and
        // `from` goes 0, 3, 6.
        const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, colon - from);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        from = colon + 1;
    }
    return false;
}

// A new, empty file of a unique name beside `output`: ".NAME.XXXXXX" + suffix.
bool makeTemporary(const std::string& output, const std::string& suffix, std::string& made,
                   std::string& error) {
    std::string why;
    const int fd = moOutputFile::makeTemporaryBeside(output, suffix, made, why);
    if (fd < 0) {
        error = fs::path(output).parent_path().string() + ": " + why;
        return false;
    }
    // What is kept is the reserved name: fopen and ffmpeg open the file again by path, which is
    // why ffmpeg is given -y.
    close(fd);
    return true;
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

} // namespace

moCapture::~moCapture() {
    abort();
}

bool moCapture::ffmpegAvailable() {
    // ffmpeg makes the film and ffprobe checks it in mux, so one without the other is not enough.
    return onPath("ffmpeg") && onPath("ffprobe");
}

bool moCapture::knownContainer(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".mp4" || ext == ".mov" || ext == ".mkv";
}

// Takes the difference of two rounded positions on the whole timeline, so rounding errors never
// add up. With a rate of 44100 at 24 fps a frame lasts 1837.5 samples: frame 0 gets 1838, frame 1
// gets 1837, together exactly 3675. fps must not be zero.
std::size_t moCapture::samplesForFrame(long long frame, int fps) {
    const auto at = [fps](long long k) {
        return static_cast<std::size_t>(
            std::llround(static_cast<double>(k) * moAudioClip::rate / static_cast<double>(fps)));
    };
    return at(frame + 1) - at(frame);
}

bool moCapture::begin(const std::string& output, int width, int height, int fps,
                      std::string& error) {
    // Drops a capture still under way, so the object can be used again.
    abort();
    output_ = output;
    fps_ = fps;
    frames_ = 0;
    samples_ = 0;
    struct stat st {};
    // The final rename would put a file in the place of a device or pipe. An output that does not
    // exist yet makes stat fail and is accepted.
    if (stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
        return false;
    }
    const std::string ext = fs::path(output).extension().string();
    if (!makeTemporary(output, ".video.mkv", videoPath_, error) ||
        !makeTemporary(output, ".sound.wav", audioPath_, error) ||
        !makeTemporary(output, ext, muxPath_, error)) {
        removeTemporaries();
        return false;
    }
    audio_ = std::fopen(audioPath_.c_str(), "wb");
    if (audio_ == nullptr) {
        error = audioPath_ + ": " + std::strerror(errno);
        removeTemporaries();
        return false;
    }
    // Holds the place of the 44 header bytes; finish writes the true length over it.
    const std::vector<std::uint8_t> header = wavHeader(0);
    std::fwrite(header.data(), 1, header.size(), audio_);
    int fds[2];
    // Without O_CLOEXEC the encoder would inherit the write end of its own input and never see
    // that input end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        abort();
        return false;
    }
    // A dead encoder must give a write error here, not end the program.
    signal(SIGPIPE, SIG_IGN);
    // Raw video has no frame marks: ffmpeg cuts the stream every width * height * 4 bytes, so each
    // picture must have exactly this size. 640x480 makes 1228800 bytes.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Options before -i describe the incoming pictures, those after it the stored ones; hence two
    // pixel formats.
    encoder_ = spawnFfmpeg({"-y",
                            "-f",
                            "rawvideo",
                            "-pix_fmt",
                            "rgba",
                            "-s",
                            size,
                            "-framerate",
                            std::to_string(fps),
                            "-i",
                            "pipe:0",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "medium",
                            "-crf",
                            "18",
                            "-pix_fmt",
                            "yuv420p",
                            "-f",
                            "matroska",
                            fileUrl(videoPath_)},
                           fds[0], error);
    // While we held a read end too, writing to a dead encoder would block on a full pipe instead
    // of failing with EPIPE.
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
    // write may take only part of a picture, so the rest is offered again until nothing is left.
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EPIPE) {
                error = std::string("cannot write to ffmpeg: ") + std::strerror(errno);
                return false;
            }
            // The encoder has gone: say how it ended.
            int status = 0;
            const pid_t encoder = encoder_;
            // Forgotten before the wait: once collected, the process number may be reused, and
            // abort must not kill a stranger.
            encoder_ = -1;
            error = "ffmpeg stopped taking frames";
            if (encoder >= 0 && waitpid(encoder, &status, 0) == encoder)
                error += " (" + describeEnd(status) + ")";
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
    // The length follows from frames_, which therefore goes up only after sound and picture are
    // both written.
    const std::size_t samples = samplesForFrame(frames_, fps_);
    mix_.resize(samples * 2);
    pcm_.resize(samples * 2);
    mixer.mix(mix_.data(), samples);
    for (std::size_t i = 0; i < mix_.size(); ++i) {
        // The upper limit is one step below 1, because 1.0 * 32768 does not fit in 16 bits, while
        // -1.0 gives -32768, which does.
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

bool moCapture::waitFfmpeg(pid_t pid, const char* what, std::string& error) {
    int status = 0;
    // Collects the child, trying again when a signal interrupts the wait. Only a normal exit with
    // code 0 counts as success.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost ffmpeg (") + what + ")";
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = std::string("ffmpeg failed while ") + what + " (" + describeEnd(status) + ")";
    return false;
}

bool moCapture::mux(std::string& error) {
    const std::string ext = lowerExtension(output_);
    // The encoded pictures are copied as they are; only the sound is encoded here.
    std::vector<std::string> args = {
        "-y",   "-i",  fileUrl(videoPath_), "-i", fileUrl(audioPath_), "-map", "0:v", "-map", "1:a",
        "-c:v", "copy"};
    // Matroska keeps the sound lossless as FLAC; the others get AAC, and faststart moves the index
    // to the front so that playing can begin before the whole file is loaded.
    if (ext == ".mkv")
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska"});
    else
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart", "-f",
                                 ext == ".mov" ? "mov" : "mp4"});
    args.push_back(fileUrl(muxPath_));
    const pid_t muxer = spawnFfmpeg(args, -1, error);
    if (muxer < 0 || !waitFfmpeg(muxer, "putting pictures and sound together", error))
        return false;
    // ffmpeg can report a failed write of the file's end (a full disk) and
    // still succeed: the file is read back before it may replace anything.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // Prints one line per stream, such as "video,1500", after counting the packets really in the
    // file.
    const pid_t probe =
        spawn("ffprobe",
              {"-v", "error", "-count_packets", "-show_entries",
               "stream=codec_type,nb_read_packets", "-of", "csv=p=0", fileUrl(muxPath_)},
              -1, fds[1], true, error);
    // Our write end must go first, or the read loop below would never reach the end of the answer.
    close(fds[1]);
    std::string answer;
    char buffer[256];
    ssize_t n = 0;
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (probe < 0 || !waitFfmpeg(probe, "reading the written file back", error)) {
        error = "the written file cannot be read back (is the disk full?)";
        return false;
    }
    long long videoPackets = -1;
    bool sound = false;
    std::istringstream lines(answer);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("video,"))
            videoPackets = std::atoll(line.c_str() + 6);
        else if (line.starts_with("audio,"))
            sound = true;
    }
    // One packet per picture is expected, so the count must equal frames_. Without a video line it
    // stays -1, which the message shows as 0.
    if (videoPackets != frames_ || !sound) {
        error = "the written file holds " + std::to_string(std::max(0LL, videoPackets)) + " of " +
                std::to_string(frames_) + " frames" + (sound ? "" : " and no sound") +
                " (is the disk full?)";
        return false;
    }
    if (std::rename(muxPath_.c_str(), output_.c_str()) != 0) {
        error = std::string("cannot put the file in place: ") + std::strerror(errno);
        return false;
    }
    // The file now bears the output's name; clearing the path ends its life as a temporary.
    muxPath_.clear();
    return true;
}

bool moCapture::finish(std::string& error) {
    // Closing the pipe tells the encoder that the pictures are over. It must come before the wait,
    // or each side would wait for the other.
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    const pid_t encoder = encoder_;
    encoder_ = -1;
    bool ok = encoder >= 0 && waitFfmpeg(encoder, "encoding the pictures", error);
    // A message already in `error`, such as how the encoder died, is kept.
    if (encoder < 0 && error.empty())
        error = "the capture is not running";
    if (audio_ != nullptr) {
        const std::vector<std::uint8_t> header = wavHeader(samples_);
        const bool written = std::fseek(audio_, 0, SEEK_SET) == 0 &&
                             std::fwrite(header.data(), 1, header.size(), audio_) == header.size();
        // fclose writes out what is still buffered, so a full disk may show only here; it runs
        // even when the header failed. An encoder error found earlier keeps its message.
        if (std::fclose(audio_) != 0 || !written) {
            if (ok)
                error = audioPath_ + ": " + std::strerror(errno);
            ok = false;
        }
        audio_ = nullptr;
    }
    if (!ok) {
        removeTemporaries();
        return false;
    }
    if (!mux(error)) {
        // The pictures and the sound are good: they stay for the user.
        std::error_code ec;
        if (!muxPath_.empty())
            fs::remove(muxPath_, ec);
        muxPath_.clear();
        error += "; the pictures are kept in " + videoPath_ + " and the sound in " + audioPath_;
        // With the names forgotten, neither a later begin nor the destructor removes the kept
        // files.
        videoPath_.clear();
        audioPath_.clear();
        return false;
    }
    removeTemporaries();
    return true;
}

void moCapture::abort() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (encoder_ >= 0) {
        // The result is thrown away, so the encoder need not end cleanly. Waiting for it leaves no
        // zombie and ensures that it has stopped writing before its file is removed.
        kill(encoder_, SIGKILL);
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
    // Failures to remove are ignored, and the cleared names make a second call do nothing.
    for (std::string* path : {&videoPath_, &audioPath_, &muxPath_}) {
        if (!path->empty())
            fs::remove(*path, ec);
        path->clear();
    }
}

void moCaptureProgress::update(float demoTime, long long frames) {
    const Clock::time_point now = Clock::now();
    // At most two updates a second, however fast the frames come.
    if (now - shown_ < std::chrono::milliseconds(500))
        return;
    shown_ = now;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const double at = std::max(0.0, static_cast<double>(demoTime));
    const double done = at - static_cast<double>(start_);
    // Assumes that the rest runs at the average pace so far: 10 s spent on demo seconds 0 to 20 of
    // 100 leave 10 * 80 / 20 = 40 s. Before any progress it gives 0 rather than dividing by zero.
    const double left = done > 0.0 ? elapsed * (static_cast<double>(end_) - at) / done : 0.0;
    const auto seconds = static_cast<long long>(std::max(0.0, left));
    // The carriage return writes over the previous line, and the trailing blanks cover what a
    // longer one left.
    std::fprintf(stderr, "\rcapture: demo %6.1f s of %.1f, %lld frames, about %lld:%02lld left   ",
                 at, static_cast<double>(end_), frames, seconds / 60, seconds % 60);
    std::fflush(stderr);
    printed_ = true;
}

void moCaptureProgress::done() {
    // Ends the line being rewritten, so that the next message starts on its own.
    if (printed_)
        std::fputc('\n', stderr);
    printed_ = false;
}

// Runs the real program as a user would, in a scratch working directory.
#include "audio/moAudioClip.h"
#include "audio/moMixer.h"
#include "demo/moDemoTimeline.h"
#include "fbx/FbxScene.h"
#include "fbx/FbxWriter.h"
#include "support/FbxFixtures.h"
#include "support/ScratchDirectory.h"

#include <stb_image.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef MORROWLIGHT_PROGRAM
#error "MORROWLIGHT_PROGRAM must name the program under test"
#endif

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string err;
    std::string out;
};

// Starts the program in `dir`, its output going to files there.
// `path`, when given, replaces the PATH the program sees.
pid_t start(const fs::path& dir, std::vector<std::string> args, bool withoutDisplay = false,
            const std::string& path = "") {
    const fs::path errPath = dir / "stderr.txt", outPath = dir / "stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        dup2(out, 1);
        const int nul = open("/dev/null", O_RDONLY);
        dup2(nul, 0);
        if (!path.empty())
            setenv("PATH", path.c_str(), 1);
        if (withoutDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv;
        static std::string program = MORROWLIGHT_PROGRAM;
        argv.push_back(program.data());
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

Outcome finish(const fs::path& dir, pid_t pid) {
    const fs::path errPath = dir / "stderr.txt", outPath = dir / "stdout.txt";
    int status = 0;
    waitpid(pid, &status, 0);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(errPath),
            slurp(outPath)};
}

Outcome run(const fs::path& dir, std::vector<std::string> args, bool withoutDisplay = false,
            const std::string& path = "") {
    return finish(dir, start(dir, std::move(args), withoutDisplay, path));
}

const char* smallConfig =
    "<config><width>160</width><height>90</height><fullscreen>0</fullscreen></config>";

class ProgramTest : public testing::Test {
protected:
    void SetUp() override { dir_ = scratchDirectory("program"); }
    void TearDown() override {
        if (std::getenv("MORROWLIGHT_KEEP_SCRATCH") == nullptr) // to look at what a run left
            fs::remove_all(dir_);
    }
    void writeConfig(const std::string& xml) { std::ofstream(dir_ / "config.xml") << xml; }
    // A working directory under the scratch one (or the scratch one itself)
    // with the small configuration and links to the real effects and media.
    fs::path dataDirectory(const std::string& name = "") const {
        const fs::path dir = name.empty() ? dir_ : dir_ / name;
        fs::create_directories(dir);
        std::ofstream(dir / "config.xml") << smallConfig;
        for (const char* folder : {"effects", "media"})
            fs::create_directory_symlink(fs::path(MORROWLIGHT_SOURCE_DIR) / folder, dir / folder);
        return dir;
    }

    fs::path dir_;
};

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<unsigned char> readPixels(const fs::path& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (pixels == nullptr)
        return {};
    std::vector<unsigned char> out(pixels, pixels + static_cast<std::ptrdiff_t>(w) * h * 4);
    stbi_image_free(pixels);
    return out;
}

} // namespace

TEST_F(ProgramTest, RunsThreeHeadlessFramesBesideAValidConfig) {
    writeConfig(smallConfig);
    const Outcome o = run(dir_, {"--headless", "--frames", "3", "--gl-debug"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err.find("OpenGL error"), std::string::npos) << o.err;
}

TEST_F(ProgramTest, FixedFrameTimeAndSizeOverrideRun) {
    writeConfig("<config/>");
    const Outcome o = run(dir_, {"--headless", "--frames", "2", "--size", "64x48",
                                 "--fixed-frame-time", "0.02", "--fullscreen"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
}

TEST_F(ProgramTest, WithoutConfigExitsMinusOneBeforeAnyWindow) {
    const Outcome o = run(dir_, {"--headless", "--frames", "3"});
    EXPECT_EQ(o.exitCode, 255);
    EXPECT_NE(o.err.find("config.xml"), std::string::npos) << o.err;
    // The diagnostic also reaches the log sink when asked for.
    const Outcome logged = run(dir_, {"--log"});
    EXPECT_EQ(logged.exitCode, 255);
    EXPECT_NE(logged.err.find("Error loading config.xml file!"), std::string::npos) << logged.err;
}

TEST_F(ProgramTest, MalformedConfigExitsMinusOne) {
    writeConfig("<config><width>800</config>");
    EXPECT_EQ(run(dir_, {"--headless", "--frames", "1"}).exitCode, 255);
}

TEST_F(ProgramTest, ImpossibleWindowSizesAreRefusedByValue) {
    for (const char* width : {"0", "-640", "16385"}) {
        writeConfig(std::string("<config><width>") + width + "</width></config>");
        const Outcome o = run(dir_, {"--headless", "--frames", "1"});
        EXPECT_EQ(o.exitCode, 2) << width;
        EXPECT_NE(o.err.find(std::string("width ") + width), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

TEST_F(ProgramTest, ConfigValueThatIsNoNumberIsNamedAsWritten) {
    writeConfig("<config><width>abc</width></config>");
    const Outcome o = run(dir_, {"--headless", "--frames", "1"});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find("config.xml"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\"abc\""), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

TEST_F(ProgramTest, UnknownCameraAndUnwritableScreenshotFailTheRun) {
    writeConfig(smallConfig);
    const Outcome camera = run(dir_, {"--headless", "--frames", "5", "--camera", "NoSuchCamera"});
    EXPECT_EQ(camera.exitCode, 2) << camera.err;
    EXPECT_NE(camera.err.find("\"NoSuchCamera\""), std::string::npos) << camera.err;
    const Outcome shot =
        run(dir_, {"--headless", "--frames", "2", "--screenshot", "no/such/folder/shot.png"});
    EXPECT_EQ(shot.exitCode, 5) << shot.err;
    EXPECT_NE(shot.err.find("no/such/folder/shot.png"), std::string::npos) << shot.err;
}

TEST_F(ProgramTest, BenchmarkPrintsThePartsAndWritesTheirFiguresAsJson) {
    dataDirectory();
    const Outcome o = run(dir_, {"--benchmark-json", "bench.json", "--frames", "20", "--size",
                                 "64x36", "--profile", "frames.txt"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // A row for the part that played and one for the whole run, with the
    // time split into passes, physics, simulations and the engine.
    EXPECT_NE(o.out.find("floor, swarm and title"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("whole demo"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("moStandardSchema"), std::string::npos) << o.out;
    std::ifstream json(dir_ / "bench.json");
    std::stringstream text;
    text << json.rdbuf();
    for (const char* key : {"\"parts\"", "\"median_ms\"", "\"kinds_ms\"", "\"passes\"",
                            "\"physics\"", "\"ink end screen\""})
        EXPECT_NE(text.str().find(key), std::string::npos) << key;
    // The profile has a line per frame: 20 and its header.
    std::ifstream frames(dir_ / "frames.txt");
    std::string line;
    int lines = 0;
    while (std::getline(frames, line))
        ++lines;
    EXPECT_EQ(lines, 21);

    const Outcome unwritable =
        run(dir_, {"--benchmark-json", "no/such/dir/b.json", "--frames", "2", "--size", "64x36"});
    EXPECT_EQ(unwritable.exitCode, 5);
    EXPECT_NE(unwritable.err.find("no/such/dir/b.json"), std::string::npos) << unwritable.err;
}

TEST_F(ProgramTest, StartingLaterShowsWhatAWholeRunShowsAndEndStops) {
    // Same seed and step: a run from 0 and one that starts at 1.5 s take the
    // same picture at 2 s; --end stops the first one there.
    std::vector<fs::path> dirs = {dir_ / "whole", dir_ / "later"};
    std::vector<pid_t> runs;
    for (const fs::path& dir : dirs) {
        dataDirectory(dir.filename().string());
        std::vector<std::string> args = {
            "--headless", "--size",       "96x54",    "--fixed-frame-time", "0.05",     "--seed",
            "3",          "--screenshot", "shot.png", "--trace-events",     "trace.txt"};
        if (runs.empty()) {
            args.insert(args.end(), {"--end", "2"});
        } else {
            args.insert(args.end(), {"--start", "1.5", "--screenshot-at", "2"});
        }
        runs.push_back(start(dir, args));
    }
    const Outcome whole = finish(dirs[0], runs[0]);
    const Outcome later = finish(dirs[1], runs[1]);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(later.exitCode, 0) << later.err;
    // The whole run's last frame is the first at 2 s: its screenshot.
    const std::vector<unsigned char> a = readPixels(dirs[0] / "shot.png");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == readPixels(dirs[1] / "shot-0002.000.png"));
    // Both fired the script's entries up to 2 s, the same ones.
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(slurp(dirs[0] / "trace.txt"), slurp(dirs[1] / "trace.txt"));
}

// Runs a shell command (ffprobe, ffmpeg) and answers what it printed.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST_F(ProgramTest, CaptureHoldsEveryFrameAndExactlyTheMixersSound) {
    if (commandOutput("command -v ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    dataDirectory();
    const Outcome o =
        run(dir_, {"--capture", "demo.mkv", "--capture-fps", "30", "--end", "1.5", "--seed", "1",
                   "--size", "96x54", "--trace-events", "trace.txt", "--profile", "frames.txt"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::string file = (dir_ / "demo.mkv").string();
    // Frames: the loading frames and every frame up to 1.5 s of demo time.
    const long long frames = std::stoll(
        commandOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                      "stream=nb_read_packets -of csv=p=0 '" +
                      file + "'"));
    std::ifstream trace(dir_ / "trace.txt");
    std::string line;
    long long musicFrame = 0;
    while (std::getline(trace, line)) {
        std::istringstream fields(line);
        double time = 0;
        long long frame = 0;
        int event = -1;
        if (line[0] != '#' && (fields >> time >> frame >> event) && event == 0)
            musicFrame = frame;
    }
    ASSERT_GT(musicFrame, 0);
    // Every frame the run played (a line each in its profile) is in the video.
    std::ifstream profile(dir_ / "frames.txt");
    long long played = -1; // the header line
    while (std::getline(profile, line))
        ++played;
    EXPECT_EQ(frames, played);
    EXPECT_GE(played, musicFrame - 1 + 46); // demo times 0, 1/30, ..., 1.5
    // Sound: 1470 samples a frame, lossless, the music from the frame that
    // started it.
    const std::string pcm =
        commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le -acodec pcm_s16le -");
    ASSERT_EQ(pcm.size(), static_cast<std::size_t>(frames) * 1470 * 4);
    std::string reason;
    auto music =
        moAudioClip::loadOgg(std::string(MORROWLIGHT_SOURCE_DIR) + "/media/fmod/music.ogg", reason);
    ASSERT_NE(music, nullptr) << reason;
    moMixer mixer;
    mixer.play(music);
    const std::size_t from = static_cast<std::size_t>(musicFrame - 1) * 1470;
    const std::size_t count = pcm.size() / 4 - from;
    std::vector<float> expected(count * 2);
    mixer.mix(expected.data(), count);
    const auto* got = reinterpret_cast<const std::int16_t*>(pcm.data());
    for (std::size_t i = 0; i < from * 2; ++i)
        ASSERT_EQ(got[i], 0) << "sound before the music, sample " << i;
    for (std::size_t i = 0; i < count * 2; ++i) {
        const float v = std::clamp(expected[i], -1.0f, 32767.0f / 32768.0f);
        ASSERT_EQ(got[from * 2 + i], static_cast<std::int16_t>(std::lround(v * 32768.0f)))
            << "sample " << i;
    }

    // Without ffmpeg: one line that says so, exit 2. With an ffmpeg that
    // stops at once (killed, a full disk): a message and exit 5, no hang.
    const fs::path bin = dir_ / "bin";
    fs::create_directory(bin);
    const Outcome none = run(dir_, {"--capture", "none.mp4", "--frames", "3"}, false, bin.string());
    EXPECT_EQ(none.exitCode, 2) << none.err;
    EXPECT_NE(none.err.find("ffmpeg"), std::string::npos) << none.err;
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const Outcome dies = run(dir_, {"--capture", "dies.mp4", "--frames", "40", "--size", "96x54"},
                             false, bin.string() + ":/usr/bin:/bin");
    EXPECT_EQ(dies.exitCode, 5) << dies.err;
    EXPECT_NE(dies.err.find("dies.mp4"), std::string::npos) << dies.err;
    EXPECT_FALSE(fs::exists(dir_ / "dies.mp4.sound.wav")); // no leftovers

    // Where the output cannot be written, the run says so before it starts.
    const Outcome unwritable = run(dir_, {"--capture", "no/such/dir/demo.mp4", "--frames", "2"});
    EXPECT_EQ(unwritable.exitCode, 5);
    EXPECT_NE(unwritable.err.find("no/such/dir/demo.mp4"), std::string::npos) << unwritable.err;
}

TEST_F(ProgramTest, BadOptionsExitTwoWithOneLine) {
    writeConfig(smallConfig);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--nope"}, {"--frames", "zero"}, {"--size"}}) {
        const Outcome o = run(dir_, args);
        EXPECT_EQ(o.exitCode, 2) << args[0];
        EXPECT_NE(o.err.find(args[0]), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

TEST_F(ProgramTest, WindowedRunWithoutDisplaySaysSoAndGoesOn) {
    writeConfig(smallConfig);
    const Outcome o = run(dir_, {"--frames", "2"}, true);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("no display found"), std::string::npos) << o.err;
}

TEST_F(ProgramTest, HelpNeedsNoConfig) {
    const Outcome o = run(dir_, {"--help"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_NE(o.out.find("--headless"), std::string::npos);
    EXPECT_NE(o.out.find("--fixed-frame-time"), std::string::npos);
}

TEST_F(ProgramTest, LoadsASceneBehindTheLoadingScreenAndShowsIt) {
    writeConfig(smallConfig);
    fs::create_directory_symlink(fs::path(MORROWLIGHT_SOURCE_DIR) / "effects", dir_ / "effects");
    fs::create_directories(dir_ / "media/fbx");
    // A box at the origin, where the set-up's camera looks.
    FbxSceneData data;
    FbxModelData box;
    box.name = "box";
    box.kind = FbxModelData::Kind::mesh;
    box.mesh = fbxCube(3.0);
    data.models.push_back(box);
    std::string error;
    ASSERT_TRUE(
        writeFbxBinary((dir_ / "media/fbx/demoscene.fbx").string(), buildFbxDocument(data), error))
        << error;

    // 60 frames of 0.05 s: the loading screen's fade (2 s after its third
    // frame) is over.
    const Outcome o = run(dir_, {"--headless", "--frames", "60", "--fixed-frame-time", "0.05",
                                 "--gl-debug", "--screenshot", "last.png"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out.find("Initialize() failed"), std::string::npos) << o.out;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load((dir_ / "last.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "no screenshot";
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 90);
    const auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (y * w + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The box covers the middle; the corner shows the clear colour (black).
    EXPECT_EQ(at(2, 2), (std::array<int, 3>{0, 0, 0}));
    EXPECT_NE(at(w / 2, h / 2), at(2, 2));
    stbi_image_free(pixels);
}

TEST_F(ProgramTest, PlaysTheWholeDemoAndClosesItselfAt257Seconds) {
    // Two runs side by side with the same seed and step: the second one only
    // takes pictures, which must equal the first one's.
    const std::string shotTimes = "12,100,150,186,243,255";
    std::vector<fs::path> dirs = {dir_ / "first", dir_ / "second"};
    std::vector<pid_t> runs;
    for (const fs::path& dir : dirs) {
        dataDirectory(dir.filename().string());
        // No --frames: the script's last event ends the run.
        std::vector<std::string> args = {"--headless",
                                         "--fixed-frame-time",
                                         "0.25",
                                         "--seed",
                                         "7",
                                         "--gl-debug",
                                         "--screenshot",
                                         "shot.png",
                                         "--screenshot-at",
                                         shotTimes,
                                         "--frames",
                                         "100000"};
        if (runs.empty()) {
            args.push_back("--trace-events");
            args.push_back("trace.txt");
        }
        runs.push_back(start(dir, args));
    }
    const Outcome o = finish(dirs[0], runs[0]);
    const Outcome again = finish(dirs[1], runs[1]);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err.find("OpenGL error"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("the scene has no node"), std::string::npos) << o.err;
    EXPECT_EQ(again.exitCode, 0) << again.err;

    // Every entry of the script, in list order, each fired in the first frame
    // whose clock (a multiple of 0.25 s) has reached it and every entry ahead.
    std::ifstream trace(dirs[0] / "trace.txt");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(trace, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    const moDemoTimeline script;
    ASSERT_EQ(lines.size(), script.entries().size());
    float due = 0.0f;
    long long previousFrame = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const moTimelineEntry& entry = script.entries()[i];
        std::istringstream fields(lines[i]);
        double demoTime = 0, entryTime = 0;
        long long frame = 0;
        int event = -1;
        fields >> demoTime >> frame >> event >> entryTime;
        EXPECT_EQ(event, entry.event) << lines[i];
        EXPECT_NEAR(entryTime, entry.time, 1e-5) << lines[i];
        due = std::max(due, entry.time);
        EXPECT_EQ(demoTime, std::ceil(due / 0.25) * 0.25) << lines[i];
        EXPECT_GE(frame, previousFrame) << lines[i];
        previousFrame = frame;
    }

    // The same pictures at every moment, and none of them one flat colour.
    for (const char* moment :
         {"0012.000", "0100.000", "0150.000", "0186.000", "0243.000", "0255.000"}) {
        const std::string name = std::string("shot-") + moment + ".png";
        const std::vector<unsigned char> first = readPixels(dirs[0] / name);
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == readPixels(dirs[1] / name)) << name << " differs between the runs";
        bool varied = false;
        for (std::size_t i = 4; i + 4 <= first.size() && !varied; i += 4)
            varied = !std::equal(first.begin() + static_cast<std::ptrdiff_t>(i),
                                 first.begin() + static_cast<std::ptrdiff_t>(i + 4), first.begin());
        EXPECT_TRUE(varied) << name << " is one flat colour";
    }
}

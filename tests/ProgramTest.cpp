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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// A whole file as text (empty when it cannot be read).
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int exitCode;
    std::string err;
    std::string out;
};

// Starts the program in `dir`, its output going to files there.
// `path`, when given, replaces the PATH the program sees.
// `memoryLimit`, when given, caps the program's address space (bytes).
pid_t start(const fs::path& dir, std::vector<std::string> args, bool withoutDisplay = false,
            const std::string& path = "", rlim_t memoryLimit = 0) {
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
        if (memoryLimit != 0) {
            const rlimit limit{memoryLimit, memoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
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

TEST_F(ProgramTest, DumpShadersWritesEveryLinkedStageNamedAfterItsFragments) {
    dataDirectory();
    fs::create_directory(dir_ / "dump");
    const Outcome o =
        run(dir_, {"--headless", "--frames", "2", "--size", "64x36", "--dump-shaders", "dump"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // The normal-depth pass's pixel stage, as its fragments name it.
    const std::string normalDepth =
        slurp(dir_ / "dump" / "firstNormalDepthPS+secondNormalDepthPS.frag");
    EXPECT_EQ(normalDepth.rfind("#version 450 core\n", 0), 0u) << normalDepth;
    int vertex = 0, pixel = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "dump")) {
        vertex += entry.path().extension() == ".vert";
        pixel += entry.path().extension() == ".frag";
    }
    EXPECT_GT(vertex, 5);
    EXPECT_GT(pixel, 5);
    // A folder that is missing: one line, exit 5, before any window.
    const Outcome missing = run(dir_, {"--frames", "2", "--dump-shaders", "no/such/folder"},
                                /*withoutDisplay=*/true);
    EXPECT_EQ(missing.exitCode, 5) << missing.err;
    EXPECT_EQ(missing.err,
              "morrowlight: cannot write shader dump no/such/folder: no such folder\n");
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
    for (const char* key :
         {"\"parts\"", "\"median_ms\"", "\"kinds_ms\"", "\"passes\"", "\"physics\"",
          "\"ink end screen\"", "\"sections_work\"", "\"samples_passed\"", "\"pixels_cleared\""})
        EXPECT_NE(text.str().find(key), std::string::npos) << key;
    // The device work per pass: the main pass draws triangles.
    const std::string mainPass = "\"moStandardSchema\": {\"draw_calls\": ";
    const std::size_t at = text.str().find(mainPass);
    ASSERT_NE(at, std::string::npos) << text.str();
    EXPECT_GT(std::atof(text.str().c_str() + at + mainPass.size()), 0.0) << text.str();
    EXPECT_NE(o.out.find("triangles"), std::string::npos) << o.out;
    // Who drew it: the driver, the processor and the build, in the JSON and
    // in the table's first line, the same renderer in both.
    const std::string& all = text.str();
    const std::string rendererKey = "\"machine\": {\"renderer\": \"";
    const std::size_t renderer = all.find(rendererKey);
    ASSERT_NE(renderer, std::string::npos) << all;
    const std::size_t from = renderer + rendererKey.size();
    const std::string name = all.substr(from, all.find('"', from) - from);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(o.out.rfind("drawn by " + name + " (", 0), 0u) << o.out;
    for (const char* key :
         {"\"gl_version\": \"4.", "\"vendor\": \"", "\"cpu\": \"", "\"cores\": ", "\"build\": \""})
        EXPECT_NE(all.find(key), std::string::npos) << key;
    EXPECT_EQ(all.find("\"cores\": 0"), std::string::npos) << all;
    // The profile has a line per frame: 20 and its header.
    std::ifstream frames(dir_ / "frames.txt");
    std::string line;
    int lines = 0;
    while (std::getline(frames, line))
        ++lines;
    EXPECT_EQ(lines, 21);

    // A driver without pipeline-statistics queries: the fragments shaded are
    // missing, not 0, and the rest is still counted (Mesa drivers, as on the
    // test machines, take extensions away by MESA_EXTENSION_OVERRIDE).
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_pipeline_statistics_query", 1);
    const Outcome withoutStatistics =
        run(dir_, {"--benchmark-json", "plain.json", "--frames", "3", "--size", "64x36"});
    unsetenv("MESA_EXTENSION_OVERRIDE");
    ASSERT_EQ(withoutStatistics.exitCode, 0) << withoutStatistics.err;
    std::stringstream plain;
    plain << std::ifstream(dir_ / "plain.json").rdbuf();
    EXPECT_NE(plain.str().find("\"fragments_shaded\": null"), std::string::npos) << plain.str();
    EXPECT_EQ(plain.str().find("\"fragments_shaded\": 0"), std::string::npos) << plain.str();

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
    EXPECT_EQ(slurp(dirs[0] / "trace.txt"), slurp(dirs[1] / "trace.txt"));
}

// The projection is 4:3 whatever the window's shape: a wide or a tall
// output shows the very picture a 4:3 one shows, centred between black bars
// (before, the picture was stretched to the output).
TEST_F(ProgramTest, AnOutputOfAnotherShapeShowsTheSamePictureBetweenBars) {
    struct Shape {
        const char* name;
        int width, height, x, y; // the output, and where the 128 x 96 picture lies in it
    };
    const Shape shapes[] = {
        {"even", 128, 96, 0, 0}, {"wide", 192, 96, 32, 0}, {"tall", 128, 128, 0, 16}};
    std::vector<pid_t> runs;
    for (const Shape& shape : shapes) {
        const fs::path dir = dataDirectory(shape.name);
        runs.push_back(start(dir, {"--headless", "--size",
                                   std::to_string(shape.width) + "x" + std::to_string(shape.height),
                                   "--fixed-frame-time", "0.05", "--seed", "3", "--end", "1",
                                   "--screenshot", "shot.png"}));
    }
    std::vector<std::vector<unsigned char>> shots;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Outcome o = finish(dir_ / shapes[i].name, runs[i]);
        ASSERT_EQ(o.exitCode, 0) << shapes[i].name << ": " << o.err;
        shots.push_back(readPixels(dir_ / shapes[i].name / "shot.png"));
        ASSERT_EQ(shots.back().size(),
                  static_cast<std::size_t>(shapes[i].width * shapes[i].height * 4))
            << shapes[i].name;
    }
    const std::vector<unsigned char>& picture = shots[0];
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Shape& shape = shapes[i];
        int differing = 0, unbarred = 0;
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                const unsigned char* p =
                    &shots[i][static_cast<std::size_t>(y * shape.width + x) * 4];
                const int px = x - shape.x, py = y - shape.y;
                if (px >= 0 && px < 128 && py >= 0 && py < 96) {
                    differing +=
                        std::memcmp(p, &picture[static_cast<std::size_t>(py * 128 + px) * 4], 4) !=
                        0;
                } else {
                    unbarred += p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255;
                }
            }
        }
        EXPECT_EQ(differing, 0) << shape.name << ": pixels unlike the 4:3 picture";
        EXPECT_EQ(unbarred, 0) << shape.name << ": bar pixels that are not black";
    }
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

// The 16-bit stereo samples of a video file's sound.
std::vector<std::int16_t> soundOf(const fs::path& file) {
    const std::string pcm = commandOutput("ffmpeg -v error -i '" + file.string() +
                                          "' -map 0:a -f s16le -acodec pcm_s16le -");
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

long long videoFrames(const fs::path& file) {
    const std::string n =
        commandOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                      "stream=nb_read_packets -of csv=p=0 '" +
                      file.string() + "' 2>/dev/null");
    return n.empty() ? -1 : std::stoll(n);
}

bool haveFfmpeg() {
    return !commandOutput("command -v ffprobe").empty();
}

TEST_F(ProgramTest, CaptureHoldsTheFramesFromStartToEndAndExactlyTheMixersSound) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    dataDirectory();
    // A whole capture up to 1.5 s and a segment from 1 s to 1.5 s, side by side.
    const pid_t whole = start(dir_, {"--capture", "demo.mkv", "--capture-fps", "30", "--end", "1.5",
                                     "--seed", "1", "--size", "96x54"});
    const fs::path later = dataDirectory("later");
    const Outcome segment = run(later, {"--capture", "part.MKV", "--capture-fps", "30", "--start",
                                        "1", "--end", "1.5", "--seed", "1", "--size", "96x54"});
    const Outcome o = finish(dir_, whole);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_EQ(segment.exitCode, 0) << segment.err;
    // Frames: demo times 0, 1/30, ..., 1.5 - 1/30, none from the loading screen.
    EXPECT_EQ(videoFrames(dir_ / "demo.mkv"), 45);
    EXPECT_EQ(videoFrames(later / "part.MKV"), 15);
    // Sound: 1470 samples a frame, lossless, the music from its first sample.
    const std::vector<std::int16_t> got = soundOf(dir_ / "demo.mkv");
    ASSERT_EQ(got.size(), 45u * 1470 * 2);
    std::string reason;
    auto music =
        moAudioClip::loadOgg(std::string(MORROWLIGHT_SOURCE_DIR) + "/media/fmod/music.ogg", reason);
    ASSERT_NE(music, nullptr) << reason;
    moMixer mixer;
    mixer.play(music);
    std::vector<float> expected(got.size());
    mixer.mix(expected.data(), got.size() / 2);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const float v = std::clamp(expected[i], -1.0f, 32767.0f / 32768.0f);
        ASSERT_EQ(got[i], static_cast<std::int16_t>(std::lround(v * 32768.0f))) << "sample " << i;
    }
    // The segment's sound is the whole capture's from its first frame on.
    const std::vector<std::int16_t> part = soundOf(later / "part.MKV");
    ASSERT_EQ(part.size(), 15u * 1470 * 2);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), got.begin() + 30 * 1470 * 2));
    // Nothing is left beside the output.
    for (const fs::path& dir : {dir_, later})
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The lowest PSNR (dB) of any frame of `a` against the same frame of `b`.
double lowestPsnr(const fs::path& a, const fs::path& b) {
    const std::string out = commandOutput("ffmpeg -v info -i '" + a.string() + "' -i '" +
                                          b.string() + "' -lavfi psnr -f null - 2>&1");
    const std::size_t at = out.rfind("min:");
    if (at == std::string::npos)
        return -1.0;
    return out.compare(at + 4, 3, "inf") == 0 ? 1000.0 : std::stod(out.substr(at + 4));
}

TEST_F(ProgramTest, CaptureSegmentsJoinIntoTheWholeCapture) {
    if (!haveFfmpeg() || commandOutput("command -v parallel").empty())
        GTEST_SKIP() << "ffmpeg or GNU parallel is not installed (scripts/install-deps.sh)";
    const fs::path data = dataDirectory();
    // 31 s to 32 s: the swarm moves over the floor, so frames out of order
    // would not pass for the whole capture's.
    const Outcome whole = run(dir_, {"--capture", "whole.mkv", "--capture-fps", "30", "--start",
                                     "31", "--end", "32", "--seed", "1", "--size", "96x54"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string script = std::string(MORROWLIGHT_SOURCE_DIR) + "/scripts/capture-segments.sh";
    const std::string env = "PROGRAM='" + std::string(MORROWLIGHT_PROGRAM) + "' DATA='" +
                            data.string() + "' FPS=30 START=31 END=32 SIZE=96x54 ";
    const fs::path joined = dir_ / "joined.mkv";
    ASSERT_EQ(std::system((env + "'" + script + "' 2 '" + joined.string() + "' 2>'" +
                           (dir_ / "join.err").string() + "'")
                              .c_str()),
              0)
        << slurp(dir_ / "join.err");
    EXPECT_EQ(videoFrames(joined), 30);
    // The sound is lossless: the same samples. The pictures are H.264 of
    // the same frames, each segment starting on a key frame of its own.
    const std::vector<std::int16_t> sound = soundOf(joined);
    ASSERT_EQ(sound.size(), 30u * 1470 * 2);
    EXPECT_TRUE(sound == soundOf(dir_ / "whole.mkv"));
    EXPECT_GT(lowestPsnr(joined, dir_ / "whole.mkv"), 40.0);

    // A segment that fails: the join says which, and the file stays as it was.
    const fs::path failing = dir_ / "failing.sh";
    std::ofstream(failing) << "#!/bin/sh\ncase \" $* \" in *\" --start 31.5 \"*) exit 5;; esac\n"
                           << "exec '" << MORROWLIGHT_PROGRAM << "' \"$@\"\n";
    fs::permissions(failing, fs::perms::owner_all);
    std::ofstream(dir_ / "kept.mkv") << "kept";
    const std::string failEnv = "PROGRAM='" + failing.string() + "' DATA='" + data.string() +
                                "' FPS=30 START=31 END=32 SIZE=96x54 ";
    EXPECT_NE(std::system((failEnv + "'" + script + "' 2 '" + (dir_ / "kept.mkv").string() +
                           "' 2>'" + (dir_ / "fail.err").string() + "'")
                              .c_str()),
              0);
    const std::string err = slurp(dir_ / "fail.err");
    EXPECT_NE(err.find("segment 2 of 2 (from 31.5 s to 32 s) failed (exit 5"), std::string::npos)
        << err;
    EXPECT_EQ(slurp(dir_ / "kept.mkv"), "kept");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".joining"), std::string::npos)
            << entry.path();
}

TEST_F(ProgramTest, CaptureTargetsThatCannotWorkAreRefusedBeforeTheFirstFrame) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    dataDirectory();
    std::ofstream(dir_ / "p.webm") << "the user's video";
    fs::create_directory(dir_ / "a.mp4");
    fs::create_symlink("/dev/null", dir_ / "null.mp4");
    struct Case {
        std::string target;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"p.webm", 2, ".mp4, .mov or .mkv"},
        {"x.xyz", 2, ".mp4, .mov or .mkv"},
        {"noextension", 2, ".mp4, .mov or .mkv"},
        {"/dev/full", 2, ".mp4, .mov or .mkv"},
        {"a.mp4", 5, "is a folder"},
        {"null.mp4", 5, "no regular file"},
        {"no/such/dir/demo.mp4", 5, "no/such/dir"},
    };
    for (const Case& c : cases) {
        // Short, should a case fail to be refused.
        const Outcome o = run(dir_, {"--capture", c.target, "--size", "64x36", "--end", "0.1"});
        EXPECT_EQ(o.exitCode, c.exitCode) << c.target << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.target << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.err.find("demo "), std::string::npos) << "a frame was rendered: " << o.err;
    }
    EXPECT_EQ(slurp(dir_ / "p.webm"), "the user's video");
    // Options that contradict a capture.
    const Outcome step = run(dir_, {"--capture", "s.mp4", "--fixed-frame-time", "0.1"});
    EXPECT_EQ(step.exitCode, 2) << step.err;
    EXPECT_NE(step.err.find("--fixed-frame-time"), std::string::npos) << step.err;
    // A name that starts with '-' is a file, not an option of ffmpeg's; a
    // relative name is named from where the run started, not from its data.
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directory(elsewhere);
    const Outcome dash = run(elsewhere, {"--data", "..", "--capture", "-dash.mp4", "--end", "0.1",
                                         "--capture-fps", "30", "--size", "64x36"});
    EXPECT_EQ(dash.exitCode, 0) << dash.err;
    EXPECT_EQ(videoFrames(elsewhere / "-dash.mp4"), 3);
    EXPECT_FALSE(fs::exists(dir_ / "-dash.mp4"));
}

TEST_F(ProgramTest, AFailedCaptureKeepsTheUsersFileAndSaysWhatHappened) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    dataDirectory();
    const fs::path bin = dir_ / "bin";
    fs::create_directory(bin);
    const std::string withBin = bin.string() + ":/usr/bin:/bin";
    const auto fakeFfmpeg = [&](const std::string& script) {
        std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << script;
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    };
    std::ofstream(dir_ / "out.mp4") << "the user's video";
    const std::vector<std::string> args = {"--capture",     "out.mp4", "--end",  "0.2",
                                           "--capture-fps", "30",      "--size", "64x36"};

    // Without ffmpeg: one line that says so, exit 2.
    const Outcome none = run(dir_, args, false, bin.string());
    EXPECT_EQ(none.exitCode, 2) << none.err;
    EXPECT_NE(none.err.find("ffmpeg"), std::string::npos) << none.err;

    // An encoder that stops at once, or is killed: how it ended, exit 5.
    fakeFfmpeg("exit 1\n");
    const Outcome dies = run(dir_, args, false, withBin);
    EXPECT_EQ(dies.exitCode, 5) << dies.err;
    EXPECT_NE(dies.err.find("out.mp4"), std::string::npos) << dies.err;
    EXPECT_NE(dies.err.find("exit code 1"), std::string::npos) << dies.err;
    fakeFfmpeg("kill -9 $$\n");
    const Outcome killed = run(dir_, args, false, withBin);
    EXPECT_EQ(killed.exitCode, 5) << killed.err;
    EXPECT_NE(killed.err.find("killed by signal 9"), std::string::npos) << killed.err;

    // The final write fails (a full disk) while ffmpeg, as 5.1 does, still
    // exits 0: the user's file stays, and so do the pictures and the sound.
    fakeFfmpeg("for a; do last=$a; done\n"
               "case \"$*\" in *'-map 0:v'*) echo broken > \"${last#file:}\"; exit 0;; esac\n"
               "exec /usr/bin/ffmpeg \"$@\"\n");
    const Outcome full = run(dir_, args, false, withBin);
    EXPECT_EQ(full.exitCode, 5) << full.err;
    EXPECT_NE(full.err.find("kept in"), std::string::npos) << full.err;
    EXPECT_EQ(slurp(dir_ / "out.mp4"), "the user's video");
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().starts_with(".out.mp4."))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 2u) << full.err;
    for (const fs::path& file : kept) {
        EXPECT_NE(full.err.find(file.string()), std::string::npos) << full.err;
        EXPECT_GT(fs::file_size(file), 0u) << file;
    }
}

// Waits until `file` holds `text` or the process has ended; false on time-out.
bool waitForText(const fs::path& file, const std::string& text, pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (slurp(file).find(text) != std::string::npos)
            return true;
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return false;
        usleep(50000);
    }
    return false;
}

TEST_F(ProgramTest, AnInterruptedCaptureKeepsWhatItHas) {
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh installs it)";
    dataDirectory();
    // FLAC: the sound's length is exact (AAC pads it).
    std::ofstream(dir_ / "cut.mkv.sound.wav") << "the user's own file";
    for (const auto& [signal, exitCode] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        fs::remove(dir_ / "cut.mkv");
        fs::remove(dir_ / "stderr.txt");
        const pid_t pid = start(dir_, {"--capture", "cut.mkv", "--capture-fps", "30", "--end", "60",
                                       "--size", "64x36"});
        ASSERT_TRUE(waitForText(dir_ / "stderr.txt", "capture: demo", pid, 120))
            << slurp(dir_ / "stderr.txt");
        kill(pid, signal);
        const Outcome o = finish(dir_, pid);
        EXPECT_EQ(o.exitCode, exitCode) << o.err;
        const std::size_t at = o.err.find("capture interrupted at ");
        ASSERT_NE(at, std::string::npos) << o.err;
        long long frames = 0;
        ASSERT_EQ(std::sscanf(o.err.c_str() + o.err.find(": ", at) + 2, "%lld frames", &frames), 1)
            << o.err;
        EXPECT_GT(frames, 0);
        EXPECT_EQ(videoFrames(dir_ / "cut.mkv"), frames);
        EXPECT_EQ(soundOf(dir_ / "cut.mkv").size(), static_cast<std::size_t>(frames) * 1470 * 2);
    }
    EXPECT_EQ(slurp(dir_ / "cut.mkv.sound.wav"), "the user's own file");

    // Stopped before its first frame: nothing written, no word from ffmpeg.
    const pid_t early = start(dir_, {"--capture", "early.mp4", "--size", "64x36"});
    usleep(100000);
    kill(early, SIGTERM);
    const Outcome o = finish(dir_, early);
    EXPECT_EQ(o.exitCode, 143) << o.err;
    EXPECT_FALSE(fs::exists(dir_ / "early.mp4"));
    EXPECT_EQ(o.err.find("ffmpeg"), std::string::npos) << o.err;
}

// Found by the loop test: a run stopped while it loads (the next round of a
// loop, or a quick Ctrl+C) recorded nothing, yet its empty trace replaced
// the whole one the user had. It leaves the files it would have replaced.
TEST_F(ProgramTest, ARunStoppedWhileItLoadsLeavesTheFilesItWouldReplace) {
    dataDirectory();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"--trace-events", "trace.txt"}, {"--frame-hashes", "hashes.txt"}, {"--profile", "p.txt"}};
    std::vector<std::string> args = {"--size", "32x18"};
    for (const auto& [option, name] : files) {
        std::ofstream(dir_ / name) << "the user's own " << name;
        args.insert(args.end(), {option, name});
    }
    const pid_t pid = start(dir_, args);
    usleep(100000); // the demo's first frame is a second or more away
    kill(pid, SIGTERM);
    const Outcome o = finish(dir_, pid);
    EXPECT_EQ(o.exitCode, 143) << o.err;
    for (const auto& [option, name] : files)
        EXPECT_EQ(slurp(dir_ / name), "the user's own " + name) << option;
}

TEST_F(ProgramTest, BadOptionsExitTwoWithOneLine) {
    writeConfig(smallConfig);
    // Each names the option it refuses (the first argument).
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--nope"},
             {"--frames", "zero"},
             {"--size"},
             // A step the 32-bit demo clock cannot take at the demo's end.
             {"--fixed-frame-time", "1e-7"},
             {"--fixed-frame-time", "1e-46"},
             // Nothing to show at or after the demo's end (257 s).
             {"--start", "257"},
             {"--start", "1000"},
             {"--end", "5", "--start", "6"},
             {"--at", "5"}, // without --camera: nothing it would act on
             {"--screenshot-at", "1", "--start", "5", "--screenshot", "s.png"},
             // Two outputs into one file would interleave.
             {"--capture", "cap.mp4", "--trace-events", "cap.mp4"},
             {"--trace-events", "s.png", "--screenshot", "s.png"},
             {"--frame-hashes", "./h.txt", "--profile", "h.txt"},
         }) {
        const Outcome o = run(dir_, args);
        EXPECT_EQ(o.exitCode, 2) << args[0] << ": " << o.err;
        EXPECT_NE(o.err.find(args[0]), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // The smallest step still moves the clock at the demo's end.
    const float end = moDemoTimeline::endTime();
    EXPECT_GT(end + 1.0e-4f, end);
}

TEST_F(ProgramTest, ConfigAndDataFolderProblemsSayWhatToDo) {
    struct Case {
        const char* xml;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"<config><width>1e3</width></config>", 2, "width \"1e3\" is not a whole number"},
        {"<config><height>7.5e2</height></config>", 2, "height \"7.5e2\""},
        {"<config><width>800</config>", 255, "line 1: an element is closed by the end tag"},
        {"<config>\n<width>800</width>\n<!-- open", 255, "line 3: a comment is not closed"},
    };
    for (const Case& c : cases) {
        writeConfig(c.xml);
        const Outcome o = run(dir_, {"--headless", "--frames", "1"});
        EXPECT_EQ(o.exitCode, c.exitCode) << c.xml << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // A unit after the digits is read as the digits.
    writeConfig("<config><width> 96px</width><height>54</height></config>");
    EXPECT_EQ(run(dir_, {"--headless", "--frames", "1"}).exitCode, 0);
    // Nothing anywhere: where it looked and what to do.
    fs::remove(dir_ / "config.xml");
    const Outcome none = run(dir_, {"--headless", "--frames", "1"});
    EXPECT_EQ(none.exitCode, 255);
    EXPECT_NE(none.err.find("no data folder found (looked in " + dir_.string()), std::string::npos)
        << none.err;
    EXPECT_NE(none.err.find("use --data DIR"), std::string::npos) << none.err;
}

TEST_F(ProgramTest, ScreenshotsAreTakenAsAskedOrTheRunSaysWhyNot) {
    dataDirectory();
    const std::vector<std::string> small = {"--size", "64x36", "--fixed-frame-time", "0.25"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), small.begin(), small.end());
        return run(dir_, more);
    };
    // Without --frames: the frame the run ends on, by --end or by the
    // demo's own close (here in its first frame, at 257 s).
    EXPECT_EQ(with({"--end", "0.5", "--screenshot", "end.png"}).exitCode, 0);
    EXPECT_FALSE(readPixels(dir_ / "end.png").empty());
    const Outcome closing = with({"--camera", "Kamera1", "--at", "257", "--screenshot", "c.png"});
    EXPECT_EQ(closing.exitCode, 0) << closing.err;
    EXPECT_FALSE(readPixels(dir_ / "c.png").empty());
    // A moment the run never reaches.
    const Outcome late =
        with({"--end", "1", "--screenshot", "late.png", "--screenshot-at", "0.5,2"});
    EXPECT_EQ(late.exitCode, 5) << late.err;
    EXPECT_NE(late.err.find("no screenshot taken at 2 s"), std::string::npos) << late.err;
    // A write that fails (a full disk) fails the run, and a picture that
    // cannot be written leaves the old file as it was.
    const Outcome full = with({"--frames", "3", "--screenshot", "/dev/full"});
    EXPECT_EQ(full.exitCode, 5) << full.err;
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    // --frames counts from the start time: three frames shown from 2 s on.
    // Each frame's passes fit in its own time: none of the frames caught up
    // is counted in the first one shown.
    EXPECT_EQ(
        with({"--start", "2", "--frames", "3", "--profile", "p.txt", "--profile-passes"}).exitCode,
        0);
    std::istringstream profile(slurp(dir_ / "p.txt"));
    std::string line;
    std::vector<double> times;
    while (std::getline(profile, line)) {
        if (line[0] == '#')
            continue;
        // Tab-separated: time, frame ms, then "label=ms" (labels hold spaces).
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> columns;
        while (std::getline(fields, field, '\t'))
            columns.push_back(field);
        ASSERT_GE(columns.size(), 2u) << line;
        times.push_back(std::stod(columns[0]));
        const double frameMs = std::stod(columns[1]);
        double passesMs = 0;
        for (std::size_t c = 2; c < columns.size(); ++c)
            passesMs += std::stod(columns[c].substr(columns[c].rfind('=') + 1));
        EXPECT_LE(passesMs, frameMs * 1.05 + 1.0) << line;
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 2.0, 1e-4);
    EXPECT_NEAR(times[2], 2.5, 1e-4);
    // A camera the scene lacks fails the run even when it ends at frame 2.
    const Outcome camera = with({"--camera", "NoSuch", "--frames", "2"});
    EXPECT_EQ(camera.exitCode, 2) << camera.err;
}

TEST_F(ProgramTest, BenchmarkFiguresReplaceTheOldOnesOnlyWhenWhole) {
    dataDirectory();
    std::ofstream(dir_ / "b.json") << "old figures";
    // A run that fails later leaves the old file.
    const Outcome fails = run(dir_, {"--benchmark-json", "b.json", "--frames", "3", "--size",
                                     "32x18", "--camera", "NoSuch"});
    EXPECT_EQ(fails.exitCode, 2) << fails.err;
    EXPECT_EQ(slurp(dir_ / "b.json"), "old figures");
    // An interrupted benchmark has measured a part only: no figures, and
    // the exit code says it was stopped.
    fs::remove(dir_ / "stderr.txt");
    const pid_t pid = start(dir_, {"--benchmark-json", "b.json", "--size", "32x18", "--log"});
    ASSERT_TRUE(waitForText(dir_ / "stderr.txt", "FBX Scene geladen", pid, 120));
    usleep(500000);
    kill(pid, SIGTERM);
    const Outcome stopped = finish(dir_, pid);
    EXPECT_EQ(stopped.exitCode, 143) << stopped.err;
    EXPECT_EQ(slurp(dir_ / "b.json"), "old figures");
    EXPECT_EQ(stopped.out.find("whole demo"), std::string::npos) << stopped.out;
    // To standard output: the figures alone there, the table on stderr.
    const Outcome out =
        run(dir_, {"--benchmark-json", "/dev/stdout", "--frames", "3", "--size", "32x18"});
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.out.rfind("{", 0), 0u) << out.out;
    EXPECT_NE(out.err.find("whole demo"), std::string::npos) << out.err;
}

TEST_F(ProgramTest, ALoopWithRelativePathsPlaysAgainFromItsData) {
    // The loop starts the program again from inside its data folder: the
    // relative data folder and trace must still name the same places.
    dataDirectory("data");
    fs::remove(dir_ / "stderr.txt");
    const pid_t pid =
        start(dir_, {"--loop", "--end", "0.5", "--fixed-frame-time", "0.25", "--size", "32x18",
                     "--data", "data", "--trace-events", "trace.txt", "--log"});
    bool twice = false;
    for (int i = 0; i < 2400 && !twice; ++i) {
        const std::string err = slurp(dir_ / "stderr.txt");
        const std::size_t first = err.find("End of the run at");
        twice = first != std::string::npos &&
                err.find("End of the run at", first + 1) != std::string::npos;
        if (!twice && waitpid(pid, nullptr, WNOHANG) != 0)
            break;
        usleep(50000);
    }
    ASSERT_TRUE(twice) << slurp(dir_ / "stderr.txt");
    kill(pid, SIGTERM);
    const Outcome o = finish(dir_, pid);
    EXPECT_TRUE(o.exitCode == 143 || o.exitCode == 0) << o.err;
    EXPECT_NE(slurp(dir_ / "trace.txt").find(" 0 "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "data" / "trace.txt"));
}

// AddressSanitizer reserves terabytes of address space for its shadow: a
// program built with it cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif
#else
constexpr bool sanitizedBuild = false;
#endif

TEST_F(ProgramTest, ASizeThatDoesNotFitInMemorySaysSo) {
    if (sanitizedBuild)
        GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    writeConfig(smallConfig);
    // Room for the program, not for every screen-sized buffer of 16384².
    const Outcome o =
        finish(dir_, start(dir_, {"--headless", "--frames", "3", "--size", "16384x16384"}, false,
                           "", rlim_t{4} << 30));
    EXPECT_EQ(o.exitCode, 3) << o.err;
    EXPECT_NE(o.err.find("the size 16384x16384 does not fit in memory"), std::string::npos)
        << o.err;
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
    // The script as written in the demo's description, entry by entry: a
    // wrong entry in the program's own table shows here.
    const std::pair<float, int> script[] = {
        {0.0f, 17},    {0.0f, 19},    {0.0f, 21},    {0.0f, 23},    {0.0f, 25},    {0.0f, 27},
        {0.0f, 69},    {0.0f, 49},    {0.0f, 62},    {0.0f, 10},    {0.0f, 12},    {0.0f, 5},
        {0.0f, 0},     {0.0f, 1},     {0.0f, 42},    {0.0f, 71},    {0.0f, 55},    {5.0f, 6},
        {10.0f, 5},    {10.2f, 28},   {10.3f, 63},   {10.3f, 2},    {10.4f, 29},   {15.3f, 28},
        {15.5f, 29},   {20.5f, 28},   {20.7f, 29},   {25.6f, 28},   {25.8f, 29},   {26.0f, 68},
        {27.0f, 43},   {48.0f, 14},   {50.0f, 44},   {50.0f, 3},    {52.0f, 11},   {70.0f, 30},
        {86.5f, 7},    {89.7f, 41},   {89.7f, 9},    {89.7f, 16},   {89.7f, 13},   {89.7f, 15},
        {89.7f, 60},   {90.0f, 8},    {112.0f, 31},  {109.0f, 50},  {109.1f, 18},  {112.0f, 17},
        {112.0f, 32},  {112.18f, 34}, {112.18f, 36}, {114.01f, 37}, {114.65f, 38}, {116.55f, 39},
        {117.23f, 36}, {119.09f, 37}, {119.74f, 38}, {121.7f, 39},  {122.32f, 36}, {124.22f, 37},
        {124.87f, 38}, {126.83f, 39}, {127.37f, 36}, {129.29f, 37}, {129.92f, 38}, {131.84f, 36},
        {132.47f, 37}, {134.45f, 38}, {135.0f, 45},  {135.04f, 39}, {136.99f, 36}, {137.59f, 37},
        {139.52f, 38}, {139.0f, 20},  {140.0f, 35},  {140.0f, 33},  {140.0f, 40},  {142.0f, 61},
        {163.0f, 54},  {163.0f, 52},  {163.0f, 49},  {163.0f, 19},  {163.0f, 21},  {163.0f, 22},
        {163.0f, 47},  {163.0f, 60},  {180.0f, 50},  {181.5f, 46},  {183.0f, 23},  {183.0f, 24},
        {183.0f, 48},  {183.0f, 53},  {183.0f, 60},  {188.85f, 57}, {189.0f, 49},  {194.0f, 60},
        {199.0f, 50},  {199.0f, 58},  {214.0f, 56},  {214.0f, 49},  {214.0f, 25},  {214.0f, 26},
        {214.0f, 51},  {219.2f, 59},  {219.2f, 60},  {221.0f, 70},  {239.0f, 64},  {239.0f, 65},
        {253.0f, 66},  {257.0f, 67},
    };
    ASSERT_EQ(lines.size(), std::size(script));
    float due = 0.0f;
    long long previousFrame = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [entryTimeWritten, entryEvent] = script[i];
        std::istringstream fields(lines[i]);
        double demoTime = 0, entryTime = 0;
        long long frame = 0;
        int event = -1;
        fields >> demoTime >> frame >> event >> entryTime;
        EXPECT_EQ(event, entryEvent) << lines[i];
        EXPECT_NEAR(entryTime, entryTimeWritten, 1e-5) << lines[i];
        due = std::max(due, entryTimeWritten);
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

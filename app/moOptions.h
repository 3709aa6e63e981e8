#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's command-line options. Every run mode goes through the same
// frame loop; these only change how it starts, paces and ends.
struct moOptions {
    bool help = false;
    bool headless = false;             // no visible window (SDL offscreen driver)
    long long frames = 0;              // stop after this many frames (0: run until closed)
    float fixedFrameTime = 0.0f;       // every measured frame lasts this long (0: real time)
    int width = 0, height = 0;         // override config.xml when non-zero
    std::optional<bool> fullscreen;    // override config.xml when set
    bool log = false;                  // debug log to stderr
    bool music = false;                // start the music at once (to listen to it)
    std::optional<std::uint32_t> seed; // seeds the random generator instead of the clock
    std::string screenshot;            // the last frame is written to this PNG file
    // With screenshot: the frames whose demo clock first reaches these times
    // (increasing) are written instead, to FILE's stem + "-SSSS.SSS.png".
    std::vector<float> screenshotTimes;
    std::string traceEvents;    // one line per fired script event goes to this file
    std::string frameHashes;    // a hash of every 30th frame's pixels goes to this file
    std::string profile;        // one line per frame: demo time, frame ms (and passes)
    bool profilePasses = false; // time every pass, waiting for each to be drawn
    // Plays headless at a fixed step with every pass timed and prints the
    // cost per scene part; with benchmarkJson also writes it as JSON.
    bool benchmark = false;
    // Records the demo to this video file (with ffmpeg) at captureFps.
    std::string capture;
    int captureFps = 60;
    bool watchEffects = false; // reload changed effect files while playing
    bool loop = false;         // start again at the demo's end instead of closing
    std::string dataDir;       // where config.xml, effects/ and media/ are (empty: search)
    float start = 0.0f;        // the demo is caught up to this demo time, then shown
    float end = 0.0f;          // the run ends at this demo time (0: at the demo's end)
    std::string benchmarkJson;
    std::string dumpShaders; // the GLSL of every linked stage goes to this folder
    std::string camera;      // development: look through this camera ...
    float at = 0.0f;         // ... with the animations held at this time
    bool atGiven = false;
    // A debug GL context whose errors are counted and fail the run; debug
    // builds always ask for it.
#ifdef NDEBUG
    bool glDebug = false;
#else
    bool glDebug = true;
#endif
};

// The smallest --fixed-frame-time: the 32-bit demo clock still advances at
// the demo's end.
constexpr double minimumFrameTime = 1.0e-4;

// Parses argv[1..]. On failure answers false with one line in `error` that
// names the option and the reason.
bool parseOptions(int argc, const char* const* argv, moOptions& options, std::string& error);

// The file a shot at demo time `seconds` goes to: "dir/name.png" gives
// "dir/name-0010.200.png".
std::string screenshotPathAt(const std::string& screenshot, float seconds);

// The --help text.
const char* optionsUsage();

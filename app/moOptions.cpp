/*
 * Turns the argument list into a filled options structure in two stages. One loop from left to
 * right matches each argument by its full name, checks its value and stores it. After it, checks
 * across options refuse bad combinations and fill in what capture and benchmark runs imply. The
 * small parsers leave their output untouched on bad text, so a default survives a refusal. The
 * first problem ends the parse with one line of text, but fields stored before it stay changed, so
 * the options are complete only after a true answer.
 */
#include "app/moOptions.h"

#include "app/moCapture.h"
#include "demo/moDemoTimeline.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// Accepts plain digits from 1 up. The first character is tested by hand because strtoll would skip
// blanks and take a sign: " 5" and "+5" are refused here. "12x" fails since the scan stops at the
// x, "0" fails the lower bound, and a number too large for long long fails through errno.
bool parseCount(const char* text, long long& out) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make good input fail.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1)
        return false;
    out = value;
    return true;
}

// A frame step: at least 0.1 ms (a smaller one no longer advances the
// 32-bit demo clock near the demo's end) and at most 10 s.
bool parseSeconds(const char* text, float& out) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod also reads "nan", which compares false with both limits, so without the finite test
    // it would pass as a step.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < minimumFrameTime ||
        value > 10.0)
        return false;
    out = static_cast<float>(value);
    return true;
}

// Splits at the first x: "1280x720" gives "1280" and "720". An x at either end leaves one side
// empty and is refused; in "1x2x3" the second part is "2x3", which parseCount refuses. Both
// numbers are stored after both have passed, so a bad height does not leave a new width behind.
bool parseSize(const char* text, int& width, int& height) {
    if (text == nullptr)
        return false;
    const std::string_view s(text);
    const auto x = s.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 == s.size())
        return false;
    long long values[2];
    // Copies, because a piece of a string_view has no terminator of its own and parseCount needs
    // one.
    const std::string parts[2] = {std::string(s.substr(0, x)), std::string(s.substr(x + 1))};
    for (int i = 0; i < 2; ++i) {
        if (!parseCount(parts[i].c_str(), values[i]) || values[i] > 16384)
            return false;
    }
    width = static_cast<int>(values[0]);
    height = static_cast<int>(values[1]);
    return true;
}

// Comma-separated demo times, each 0..1000 s, in increasing order.
bool parseTimes(const char* text, std::vector<float>& out) {
    if (text == nullptr || *text == '\0')
        return false;
    // Collected in a local list, so a bad entry late in the text leaves the caller's list as it
    // was.
    std::vector<float> times;
    const char* p = text;
    while (true) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(p, &end);
        // A trailing comma is caught by end == p: in "5," the second round starts on the
        // terminator and strtod reads nothing. A doubled comma fails the same way.
        if (end == p || errno != 0 || !std::isfinite(value) || value < 0.0 || value > 1000.0)
            return false;
        // Compared as the floats that are stored, so two doubles that round to the same float
        // count as a repeat. "10,10" and "20,10" both fail, which lets parseOptions take the first
        // entry as the earliest.
        if (!times.empty() && static_cast<float>(value) <= times.back())
            return false;
        times.push_back(static_cast<float>(value));
        if (*end == '\0')
            break;
        if (*end != ',')
            return false;
        p = end + 1;
    }
    out = std::move(times);
    return true;
}

} // namespace

std::string screenshotPathAt(const std::string& screenshot, float seconds) {
    std::string stem = screenshot;
    const std::size_t slash = stem.find_last_of('/');
    const std::size_t dot = stem.find_last_of('.');
    // A dot starts the extension only when it comes after the last slash: "out/shot.png" is cut to
    // "out/shot", while "out.d/shot" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.erase(dot);
    char time[32];
    // Eight characters including the point, padded with zeros: the largest time parseTimes accepts
    // gives 1000.000, so names sort in time order. Times less than a millisecond apart can round
    // to one name; checkOutputsDistinct finds such a pair.
    std::snprintf(time, sizeof time, "-%08.3f.png", static_cast<double>(seconds));
    return stem + time;
}

// Starts at argv[1], past the program's name. When an option is repeated the later value replaces
// the earlier one. --help is just noted here, so a bad option after it still fails the parse.
bool parseOptions(int argc, const char* const* argv, moOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        // A peek at the next argument, null after the last one. A branch that uses it must step i
        // past it, or the loop would read the value as an option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Builds the message and answers false, so a branch can return the call directly. Without
        // a value it reads "--size: missing value, expected ..."; otherwise the text given is
        // quoted.
        auto needValue = [&](const char* what) {
            error =
                std::string(option) + ": " +
                (value == nullptr ? "missing value" : "bad value '" + std::string(value) + "'") +
                ", expected " + what;
            return false;
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--windowed") {
            options.fullscreen = false;
        } else if (option == "--fullscreen") {
            options.fullscreen = true;
        } else if (option == "--music") {
            options.music = true;
        } else if (option == "--log") {
            options.log = true;
        } else if (option == "--gl-debug") {
            options.glDebug = true;
        } else if (option == "--frames") {
            if (!parseCount(value, options.frames))
                return needValue("a whole number of frames, at least 1");
            ++i;
        } else if (option == "--fixed-frame-time") {
            if (!parseSeconds(value, options.fixedFrameTime))
                return needValue("seconds from 0.0001 to 10");
            ++i;
        } else if (option == "--seed") {
            long long seed = 0;
            // parseCount starts at 1, so a lone "0" is let through ahead of it and leaves seed at
            // its initial 0. The upper limit is the largest 32-bit unsigned number, so the cast
            // below loses nothing.
            if (value == nullptr || (std::string_view(value) != "0" && !parseCount(value, seed)) ||
                seed > 4294967295LL)
                return needValue("a whole number 0..4294967295");
            options.seed = static_cast<std::uint32_t>(seed);
            ++i;
        } else if (option == "--screenshot") {
            if (value == nullptr || *value == '\0')
                return needValue("a PNG file name");
            options.screenshot = value;
            ++i;
        } else if (option == "--screenshot-at") {
            if (!parseTimes(value, options.screenshotTimes))
                return needValue("increasing demo times in seconds separated by commas");
            ++i;
        } else if (option == "--profile") {
            if (value == nullptr || *value == '\0')
                return needValue("a file name");
            options.profile = value;
            ++i;
        } else if (option == "--capture") {
            if (value == nullptr || *value == '\0')
                return needValue("a video file name (.mp4, .mkv, .mov)");
            options.capture = value;
            ++i;
        } else if (option == "--capture-fps") {
            long long fps = 0;
            // At least 1 through parseCount, so the step 1 / captureFps worked out further down
            // has no zero divisor.
            if (!parseCount(value, fps) || fps > 240)
                return needValue("frames a second, 1..240");
            options.captureFps = static_cast<int>(fps);
            ++i;
        } else if (option == "--watch-effects") {
            options.watchEffects = true;
        } else if (option == "--loop") {
            options.loop = true;
        } else if (option == "--data") {
            if (value == nullptr || *value == '\0')
                return needValue("a folder");
            options.dataDir = value;
            ++i;
        } else if (option == "--start" || option == "--end") {
            char* end = nullptr;
            const double seconds = value != nullptr ? std::strtod(value, &end) : -1.0;
            // Written as !(seconds > 0) because NaN fails that comparison and is refused with it.
            // Zero is refused too: in both fields it stands for "not given". The null test comes
            // first, so end is not read when there is no value.
            if (value == nullptr || end == value || *end != '\0' || !(seconds > 0.0) ||
                seconds > 1000.0)
                return needValue("demo seconds above 0 and at most 1000");
            (option == "--start" ? options.start : options.end) = static_cast<float>(seconds);
            ++i;
        } else if (option == "--benchmark") {
            options.benchmark = true;
        } else if (option == "--benchmark-json") {
            if (value == nullptr || *value == '\0')
                return needValue("a file name");
            options.benchmark = true;
            options.benchmarkJson = value;
            ++i;
        } else if (option == "--dump-shaders") {
            if (value == nullptr || *value == '\0')
                return needValue("a folder");
            options.dumpShaders = value;
            ++i;
        } else if (option == "--profile-passes") {
            options.profilePasses = true;
        } else if (option == "--frame-hashes") {
            if (value == nullptr || *value == '\0')
                return needValue("a file name");
            options.frameHashes = value;
            ++i;
        } else if (option == "--trace-events") {
            if (value == nullptr || *value == '\0')
                return needValue("a file name");
            options.traceEvents = value;
            ++i;
        } else if (option == "--camera") {
            if (value == nullptr || *value == '\0')
                return needValue("a camera node's name");
            options.camera = value;
            ++i;
        } else if (option == "--at") {
            char* end = nullptr;
            const float seconds = value != nullptr ? std::strtof(value, &end) : -1.0f;
            if (value == nullptr || end == value || *end != '\0' || !(seconds >= 0.0f) ||
                seconds > moDemoTimeline::endTime())
                return needValue("seconds from 0 to the demo's end");
            options.at = seconds;
            // Zero is a valid time here, so the number alone could not tell "--at 0" from no --at.
            options.atGiven = true;
            ++i;
        } else if (option == "--size") {
            if (!parseSize(value, options.width, options.height))
                return needValue("WIDTHxHEIGHT, each 1..16384");
            ++i;
        } else {
            error = std::string(option) + ": unknown option (see --help)";
            return false;
        }
    }
    // From here on options are judged together, after the loop, so the order in which they were
    // typed does not matter.
    const float demoEnd = moDemoTimeline::endTime();
    if (options.start >= demoEnd) {
        char text[120];
        std::snprintf(text, sizeof text, "--start: the demo ends at %g s: start before that",
                      static_cast<double>(demoEnd));
        error = text;
        return false;
    }
    // An end of 0 means none was given and passes. "--start 30 --end 30" is refused, as nothing
    // lies between the two.
    if (options.end > 0.0f && options.end <= options.start) {
        error = "--end: must come after --start";
        return false;
    }
    if (options.atGiven && options.camera.empty()) {
        error = "--at: needs --camera NAME (the development view it sets the time of)";
        return false;
    }
    if (!options.capture.empty() && !moCapture::knownContainer(options.capture)) {
        error = "--capture " + options.capture +
                ": the file name must end in .mp4, .mov or .mkv (the containers it writes)";
        return false;
    }
    // Has to come before the capture block below, which stores its own step in fixedFrameTime:
    // after it, this test would refuse every capture.
    if (!options.capture.empty() && options.fixedFrameTime > 0.0f) {
        error = "--fixed-frame-time: not with --capture, whose step is 1/--capture-fps";
        return false;
    }
    if (!options.capture.empty()) {
        // A capture from --start to --end holds the frames a whole capture
        // holds there only when both lie on its frames: segments then join
        // into the whole capture.
        const double fps = static_cast<double>(options.captureFps);
        for (const auto& [name, seconds] :
             {std::pair{"--start", options.start}, std::pair{"--end", options.end}}) {
            const double frames = static_cast<double>(seconds) * fps;
            // At 60 frames a second 10.5 s is frame 630 and passes; 10.51 s is 630.6, 0.4 from the
            // nearest frame, and is refused. The allowance of a hundredth of a frame is for
            // rounded decimals: 0.0333 s gives 1.998 and passes as frame 2. A time not given is 0
            // and passes.
            if (std::fabs(frames - std::round(frames)) > 0.01) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "%s %g: not on a frame of the capture (a multiple of 1/%d s)", name,
                              static_cast<double>(seconds), options.captureFps);
                error = text;
                return false;
            }
        }
        // As fast as the machine can, at the video's own step.
        options.headless = true;
        options.fixedFrameTime = 1.0f / static_cast<float>(options.captureFps);
    }
    if (options.loop && (options.benchmark || !options.capture.empty())) {
        error = "--loop: not with --benchmark or --capture, which play the demo once";
        return false;
    }
    if (options.benchmark) {
        // Measured the same way everywhere: headless, fixed step, fixed seed,
        // every pass timed.
        options.headless = true;
        options.profilePasses = true;
        // parseSeconds refuses steps below 0.0001, so exactly 0 means none was set. A step from
        // --fixed-frame-time, or from the capture block above, is kept.
        if (options.fixedFrameTime == 0.0f)
            options.fixedFrameTime = 1.0f / 60.0f;
        // Asks whether a seed was given, not whether it is 0: --seed 0 is a real choice and is
        // kept.
        if (!options.seed.has_value())
            options.seed = 1;
    }
    // A benchmark has just switched profilePasses on by itself and may run without a profile file,
    // so it is exempt.
    if (options.profilePasses && options.profile.empty() && !options.benchmark) {
        error = "--profile-passes: needs --profile FILE to write to";
        return false;
    }
    // The times increase, so testing the first covers the list. With --start 20, "10,30" fails on
    // the 10; a time equal to the start passes.
    if (!options.screenshotTimes.empty() && options.screenshotTimes.front() < options.start) {
        error = "--screenshot-at: a time before --start is never shown";
        return false;
    }
    if (!options.screenshotTimes.empty() && options.screenshot.empty()) {
        error = "--screenshot-at: needs --screenshot FILE to name the pictures";
        return false;
    }
    return true;
}

// Answers a string literal, which lives as long as the program and is not the caller's to free.
// The limits and defaults in it, such as 0.0001..10 for the step and 60 for the capture rate, are
// typed out by hand and do not follow the checks above: change both together.
const char* optionsUsage() {
    return "usage: morrowlight [options]\n"
           "Plays the demo. Reads config.xml, media/ and effects/ from its data folder (--data).\n"
           "\n"
           "  --headless             render without a visible window (no display needed)\n"
           "  --frames N             stop after N frames and exit 0 (the demo ends by itself\n"
           "                         at 257 s)\n"
           "  --fixed-frame-time S   every frame advances time by S seconds, 0.0001..10\n"
           "                         (deterministic runs)\n"
           "  --size WxH             window size, overrides config.xml (the 4:3 picture\n"
           "                         is centred between black bars in another shape)\n"
           "  --windowed             windowed, overrides config.xml\n"
           "  --fullscreen           full screen, overrides config.xml\n"
           "  --seed N               seed the random generator with N instead of the clock\n"
           "                         (with --fixed-frame-time, runs repeat exactly)\n"
           "  --screenshot FILE      write the last frame (the one the run ends on) to FILE\n"
           "                         as PNG\n"
           "  --screenshot-at T,...  with --screenshot: write the first frame whose demo\n"
           "                         clock reaches each time T (seconds, increasing) to\n"
           "                         FILE's name + \"-TTTT.TTT.png\"; the run ends after the\n"
           "                         last one unless --frames says otherwise\n"
           "  --frame-hashes FILE    write the frame number, demo time and a 64-bit hash of\n"
           "                         the pixels of frame 1, 31, 61 … to FILE\n"
           "  --trace-events FILE    write a line per fired script event to FILE: the demo\n"
           "                         time, the frame, the event and the time it was due\n"
           "  --profile FILE         write a line per frame to FILE: demo time and the\n"
           "                         frame's wall time in ms (for benchmarks)\n"
           "  --profile-passes       with --profile: add the time of every pass and command,\n"
           "                         waiting for each to be drawn (slows the frame down)\n"
           "  --capture FILE         record the demo to FILE (.mp4 or .mov: H.264 and AAC,\n"
           "                         .mkv: H.264 and lossless FLAC) with its music, headless\n"
           "                         at a step of 1/--capture-fps, as fast as the machine\n"
           "                         can; from --start (or 0) to --end (or the demo's end);\n"
           "                         needs ffmpeg\n"
           "  --capture-fps N        frames a second of the capture (default 60)\n"
           "  --watch-effects        when an effect file changes, link its shaders again\n"
           "                         (a broken file says where and keeps the last good ones)\n"
           "  --loop                 start again at the demo's end instead of closing\n"
           "  --data DIR             read config.xml, effects/ and media/ from DIR (found\n"
           "                         by itself: the working directory when it holds them,\n"
           "                         else share/morrowlight beside the installed program)\n"
           "  --start S              begin at demo time S: the demo runs its steps up to S\n"
           "                         without showing them (a fixed step: --fixed-frame-time,\n"
           "                         or 1/60 s), then plays on with the music from S\n"
           "  --end S                end the run at demo time S\n"
           "  --benchmark            play the whole demo headless at a fixed step (1/60 s\n"
           "                         unless --fixed-frame-time, seed 1 unless --seed) with\n"
           "                         every pass timed; print frame times and where they go\n"
           "                         per scene part\n"
           "  --benchmark-json FILE  --benchmark, and write its figures to FILE as JSON\n"
           "  --camera NAME          development: look through the camera NAME of the scene\n"
           "  --at S                 with --camera: start the demo's script at S seconds\n"
           "                         and hold every animation there\n"
           "  --music                start the music at once (to listen to it)\n"
           "  --log                  print the engine's diagnostics to stderr\n"
           "                         (or set MORROWLIGHT_LOG=1)\n"
           "  --dump-shaders DIR     write the GLSL of every shader stage the run links to\n"
           "                         DIR, one file each, named after its fragments\n"
           "  --gl-debug             debug OpenGL context; any GL error fails the run\n"
           "                         (always on in debug builds)\n"
           "  --help                 this text\n"
           "\n"
           "Keys: Esc closes, Alt+Enter toggles full screen, P pauses and resumes, Right\n"
           "jumps 10 s ahead, Left 10 s back (the demo starts again and runs up to there),\n"
           "Space logs the demo time. The window title shows time, part and frame rate.\n"
           "Exit codes: 0 done, 255 config.xml unreadable, 2 bad option or size,\n"
           "            3 no window or OpenGL 4.5 device, or the size does not fit in memory,\n"
           "            4 OpenGL errors (--gl-debug), 5 a file the run was asked to write\n"
           "            cannot be written, 128 + N stopped by signal N (130 Ctrl+C, 143 TERM).\n";
}

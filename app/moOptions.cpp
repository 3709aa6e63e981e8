#include "app/moOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

bool parseCount(const char* text, long long& out) {
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1)
        return false;
    out = value;
    return true;
}

bool parseSeconds(const char* text, float& out) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 10.0)
        return false;
    out = static_cast<float>(value);
    return true;
}

bool parseSize(const char* text, int& width, int& height) {
    if (text == nullptr)
        return false;
    const std::string_view s(text);
    const auto x = s.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 == s.size())
        return false;
    long long values[2];
    const std::string parts[2] = {std::string(s.substr(0, x)), std::string(s.substr(x + 1))};
    for (int i = 0; i < 2; ++i) {
        if (!parseCount(parts[i].c_str(), values[i]) || values[i] > 16384)
            return false;
    }
    width = static_cast<int>(values[0]);
    height = static_cast<int>(values[1]);
    return true;
}

} // namespace

bool parseOptions(int argc, const char* const* argv, moOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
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
                return needValue("seconds above 0 and at most 10");
            ++i;
        } else if (option == "--seed") {
            long long seed = 0;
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
                seconds > 100000.0f)
                return needValue("seconds, at least 0");
            options.at = seconds;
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
    return true;
}

const char* optionsUsage() {
    return "usage: morrowlight [options]\n"
           "Plays the demo. Reads config.xml, media/ and effects/ from the working directory.\n"
           "\n"
           "  --headless             render without a visible window (no display needed)\n"
           "  --frames N             stop after N frames and exit 0 (the demo ends by itself\n"
           "                         at 257 s)\n"
           "  --fixed-frame-time S   every frame advances time by S seconds (deterministic runs)\n"
           "  --size WxH             window and back-buffer size, overrides config.xml\n"
           "  --windowed             windowed, overrides config.xml\n"
           "  --fullscreen           full screen, overrides config.xml\n"
           "  --seed N               seed the random generator with N instead of the clock\n"
           "                         (with --fixed-frame-time, runs repeat exactly)\n"
           "  --screenshot FILE      write the last frame to FILE as PNG\n"
           "  --trace-events FILE    write a line per fired script event to FILE: the demo\n"
           "                         time, the frame, the event and the time it was due\n"
           "  --camera NAME          development: look through the camera NAME of the scene\n"
           "  --at S                 development: start the demo's script at S seconds and\n"
           "                         hold every animation there\n"
           "  --music                start the music at once (to listen to it)\n"
           "  --log                  print the engine's diagnostics to stderr\n"
           "                         (or set MORROWLIGHT_LOG=1)\n"
           "  --gl-debug             debug OpenGL context; any GL error fails the run\n"
           "                         (always on in debug builds)\n"
           "  --help                 this text\n"
           "\n"
           "Keys: Esc closes, Alt+Enter toggles full screen.\n"
           "Exit codes: 0 done, 255 config.xml unreadable, 2 bad option or size,\n"
           "            3 no window or OpenGL 4.5 device, 4 OpenGL errors (--gl-debug),\n"
           "            5 a file the run was asked to write cannot be written.\n";
}

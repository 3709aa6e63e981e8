#include "app/moApplication.h"

#include "app/moCapture.h"
#include "app/moCmdDevView.h"
#include "app/moConfig.h"
#include "app/moDataDirectory.h"
#include "app/moEffectWatcher.h"
#include "app/moOptions.h"
#include "app/moRunReport.h"
#include "audio/moAudioOutput.h"
#include "audio/moFmodManager.h"
#include "audio/moSoundEvent.h"
#include "audio/moSoundSystem.h"
#include "core/moDebugLog.h"
#include "core/moFrameProfile.h"
#include "core/moFrameTimer.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moPeakMemory.h"
#include "core/moRandom.h"
#include "demo/moDemoParts.h"
#include "demo/moDemoScene.h"
#include "import/moSetupStdFbxScene.h"
#include "render/device/moDevice.h"
#include "render/device/moGlObjects.h"
#include "render/device/moImageFile.h"
#include "scene/moScene.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* windowTitle = "Morrowlight - Schattenlauf";
constexpr int largestWindowSide = 16384;
// The fixed step of a catch-up to --start when the run has no fixed step.
constexpr float catchUpStep = 1.0f / 60.0f;
// The demo time at which the script closes the program.
constexpr float demoEnd = 257.0f;

// `text` is what config.xml says, when the value came from there.
bool checkSide(const char* name, int value, const std::string& text) {
    if (value >= 1 && value <= largestWindowSide)
        return true;
    if (!text.empty() && text.find_first_of("0123456789") == std::string::npos)
        std::fprintf(stderr, "morrowlight: config.xml: %s \"%s\" is not a number\n", name,
                     text.c_str());
    else
        std::fprintf(stderr, "morrowlight: %s %d is not a possible window size (1..%d)\n", name,
                     value, largestWindowSide);
    return false;
}

// The window title while the demo plays: its time, part and frame rate,
// renewed twice a second.
class moTitleLine {
public:
    void update(moWindow& window, float demoTime, bool paused) {
        ++frames_;
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - since_).count();
        if (seconds < 0.5)
            return;
        const int part = demoPartAt(demoTime);
        char text[200];
        std::snprintf(text, sizeof text, "%s - %.1f s - %s - %.0f fps%s", windowTitle,
                      static_cast<double>(std::max(0.0f, demoTime)),
                      part >= 0 ? demoParts()[static_cast<std::size_t>(part)].name : "loading",
                      static_cast<double>(frames_) / seconds, paused ? " - paused" : "");
        window.setTitle(text);
        frames_ = 0;
        since_ = now;
    }

private:
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    int frames_ = 0;
};

} // namespace

moApplication::moApplication() = default;

std::optional<std::vector<std::string>> moApplication::restartArguments() const {
    if (!restartAt_.has_value())
        return std::nullopt;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i] == "--start") {
            ++i; // replaced below
            continue;
        }
        args.push_back(arguments_[i]);
    }
    if (*restartAt_ > 0.0f) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", static_cast<double>(*restartAt_));
        args.insert(args.end(), {"--start", at});
    }
    return args;
}

moApplication::~moApplication() {
    if (getFramework() == this)
        setFramework(nullptr);
}

int moApplication::run(int argc, const char* const* argv) {
    moOptions options;
    std::string error;
    arguments_.assign(argv + 1, argv + argc);
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitUsage;
    }
    if (options.help) {
        std::fputs(optionsUsage(), stdout);
        return exitOk;
    }
    const std::optional<moDataDirectory> data = findDataDirectory(options.dataDir, error);
    if (!data.has_value()) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitUsage;
    }
    if (data->found) {
        // The files the run writes are named from where it was started.
        for (std::string* path : {&options.screenshot, &options.traceEvents, &options.profile,
                                  &options.benchmarkJson, &options.frameHashes})
            if (!path->empty())
                *path = std::filesystem::absolute(*path).string();
        std::error_code ec;
        std::filesystem::current_path(data->path, ec);
        if (ec) {
            std::fprintf(stderr, "morrowlight: cannot work in %s: %s\n", data->path.c_str(),
                         ec.message().c_str());
            return exitUsage;
        }
    }
    if (options.log || debugLogRequestedByEnvironment())
        enableDebugLogToStderr();

    moConfig config;
    if (!readConfig("config.xml", config, &error)) {
        debugLog("Error loading config.xml file!");
        std::fprintf(stderr, "morrowlight: cannot read config.xml: %s\n", error.c_str());
        return exitConfigUnreadable;
    }
    if (options.width != 0) {
        config.width = options.width;
        config.height = options.height;
        config.widthText.clear();
        config.heightText.clear();
    }
    if (options.fullscreen.has_value())
        config.fullscreen = *options.fullscreen;
    if (!checkSide("width", config.width, config.widthText) ||
        !checkSide("height", config.height, config.heightText))
        return exitUsage;
    // A trace that cannot be written fails the run before anything opens.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, &std::fclose);
    if (!options.traceEvents.empty()) {
        trace.reset(std::fopen(options.traceEvents.c_str(), "w"));
        if (trace == nullptr) {
            std::fprintf(stderr, "morrowlight: cannot write event trace %s: %s\n",
                         options.traceEvents.c_str(), std::strerror(errno));
            return exitCannotWrite;
        }
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> hashes(nullptr, &std::fclose);
    if (!options.frameHashes.empty()) {
        hashes.reset(std::fopen(options.frameHashes.c_str(), "w"));
        if (hashes == nullptr) {
            std::fprintf(stderr, "morrowlight: cannot write frame hashes %s: %s\n",
                         options.frameHashes.c_str(), std::strerror(errno));
            return exitCannotWrite;
        }
        std::fputs("# frame demo-time fnv1a64-of-rgba\n", hashes.get());
    }
    moRunReport report;
    if (!options.profile.empty() && !report.openProfile(options.profile, error)) {
        std::fprintf(stderr, "morrowlight: cannot write profile %s: %s\n", options.profile.c_str(),
                     error.c_str());
        return exitCannotWrite;
    }
    if (options.benchmark)
        report.collectParts();
    // The benchmark's figures come at the end: a file that cannot be written
    // fails the run before it starts.
    if (!options.benchmarkJson.empty()) {
        std::FILE* probe = std::fopen(options.benchmarkJson.c_str(), "w");
        if (probe == nullptr) {
            std::fprintf(stderr, "morrowlight: cannot write benchmark %s: %s\n",
                         options.benchmarkJson.c_str(), std::strerror(errno));
            return exitCannotWrite;
        }
        std::fclose(probe);
    }
    moCapture capture;
    if (!options.capture.empty()) {
        if (!moCapture::ffmpegAvailable()) {
            std::fprintf(stderr, "morrowlight: --capture needs ffmpeg, which is not installed "
                                 "(Debian package ffmpeg; scripts/install-deps.sh installs it)\n");
            return exitUsage;
        }
        if (!capture.begin(options.capture, config.width, config.height, options.captureFps,
                           error)) {
            std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n", options.capture.c_str(),
                         error.c_str());
            return exitCannotWrite;
        }
    }
    if (options.fixedFrameTime > 0.0f)
        setFixedFrameTime(options.fixedFrameTime);
    if (options.seed.has_value())
        setFixedRandomSeed(*options.seed);

    moWindowSettings settings;
    settings.title = windowTitle;
    settings.width = config.width;
    settings.height = config.height;
    settings.fullscreen = config.fullscreen;
    settings.headless = options.headless;
    settings.glDebug = options.glDebug;
    if (!window_.open(settings, error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitNoDevice;
    }
    if (!options.headless && window_.isOffscreen())
        std::fprintf(stderr, "morrowlight: no display found, running without a visible window\n");
    interactive_ = !window_.isOffscreen() && std::getenv("CI") == nullptr && isatty(0) != 0;
    if (!moDevice::isContextAcceptable(error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitNoDevice;
    }
    if (options.glDebug && !moDevice::enableDebugOutput())
        std::fprintf(stderr, "morrowlight: the OpenGL context has no debug output\n");
    device_ = std::make_unique<moDevice>(config.width, config.height, &window_);
    if (!device_->create(error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitNoDevice;
    }
    setFramework(this);
    screenWidth = config.width;
    screenHeight = config.height;
    auto setup = std::make_unique<moSetupStdFbxScene>();
    moAudioOutput::setSilent(options.headless);
    // A capture pulls the sound itself, exactly as much as each frame lasts.
    moAudioOutput::setWithoutDevice(!options.capture.empty());
    getFmodManager()->initialize();
    getFmodManager()->load("media/fmod/demo.fev");
    if (options.music && getFmodManager()->event != nullptr)
        getFmodManager()->event->start();
    setup->setFileName("media/fbx/demoscene.fbx");
    auto demo = std::make_unique<moDemoScene>();
    setup->setDemoCommand(demo.get());
    if (!options.camera.empty())
        demo->setStartTime(options.at);

    long long frames = 0;
    if (trace != nullptr) {
        std::fputs("# demo-time frame event due-time\n", trace.get());
        demo->setEventObserver([&frames, file = trace.get()](float demoTime, float due, int event) {
            std::fprintf(file, "%.6f %lld %d %.6f\n", static_cast<double>(demoTime), frames + 1,
                         event, static_cast<double>(due));
        });
    }
    moManager* manager = moManager::getInstance();
    manager->addCommand(setup.get(), false);

    int exitCode = exitOk;
    std::size_t nextShot = 0;
    std::unique_ptr<moCmdDevView> devView;
    if (options.profilePasses)
        moFrameProfile::enable([device = device_.get()] { device->finish(); });
    moCaptureProgress progress(options.end > 0.0f ? options.end : 257.0f);
    // Starting later (or jumping ahead): the demo runs its fixed steps up to
    // the target without presenting and without sound, then plays on there.
    moMixer* mixer = getFmodManager()->getEventSystem() != nullptr
                         ? &getFmodManager()->getEventSystem()->getMixer()
                         : nullptr;
    controls_.setMixer(mixer);
    bool catchingUp = false;
    float catchUpTarget = 0.0f;
    bool realTimeAfterCatchUp = false;
    const auto beginCatchUp = [&](float target) {
        if (!catchingUp) {
            realTimeAfterCatchUp = getFixedFrameTime() == 0.0f;
            if (realTimeAfterCatchUp)
                setFixedFrameTime(catchUpStep);
            if (mixer != nullptr)
                mixer->setMuted(true);
        }
        catchingUp = true;
        catchUpTarget = target;
    };
    if (options.start > 0.0f)
        beginCatchUp(options.start);
    moTitleLine titleLine;
    moEffectWatcher effectWatcher;
    while (!closeRequested_) {
        const auto frameStart = std::chrono::steady_clock::now();
        window_.pollEvents(*this);
        if (closeRequested_)
            break;
        if (controls_.paused()) {
            // The picture stays; clock, music and simulations stand still.
            device_->Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            continue;
        }
        if (const float jump = controls_.takeJump(); jump != 0.0f && demo->demoTime >= 0.0f) {
            if (jump > 0.0f) {
                beginCatchUp(demo->demoTime + jump);
            } else {
                // Back means from the start again: the same steps up to there.
                restartAt_ = std::max(0.0f, demo->demoTime + jump);
                break;
            }
        }
        if (options.watchEffects)
            effectWatcher.poll();
        onFrameRender();
        ++frames;
        // The set-up made the scene in the first frame; a development view
        // joins it from the next one.
        if (frames == 1 && !options.camera.empty() && setup->getScene() != nullptr) {
            devView = std::make_unique<moCmdDevView>(setup->getScene(), setup->getSchema(),
                                                     options.camera, options.at);
            setup->getScene()->addUpdateCommand(devView.get(), true);
        }
        // The scene file is read in the second frame: from the third on, a
        // camera the development view asks for must be there.
        if (devView != nullptr && frames == 3 && !devView->cameraFound()) {
            std::fprintf(stderr, "morrowlight: the scene has no camera \"%s\"\n",
                         options.camera.c_str());
            exitCode = exitUsage;
            break;
        }
        if (catchingUp && demo->demoTime >= catchUpTarget) {
            catchingUp = false;
            if (realTimeAfterCatchUp)
                setFixedFrameTime(0.0f);
            if (moSoundEvent* music = getFmodManager()->event;
                music != nullptr && music->isPlaying())
                music->start(static_cast<double>(demo->demoTime));
            if (mixer != nullptr)
                mixer->setMuted(false);
        }
        bool last = options.frames > 0 && frames >= options.frames;
        if (options.end > 0.0f && demo->demoTime >= options.end)
            last = true;
        const std::vector<float>& shotTimes = options.screenshotTimes;
        while (nextShot < shotTimes.size() && demo->demoTime >= shotTimes[nextShot]) {
            if (!writeScreenshot(screenshotPathAt(options.screenshot, shotTimes[nextShot])))
                exitCode = exitCannotWrite;
            ++nextShot;
        }
        if (!shotTimes.empty()) {
            if (nextShot == shotTimes.size() && options.frames == 0)
                last = true;
        } else if (last && !options.screenshot.empty() && !writeScreenshot(options.screenshot)) {
            exitCode = exitCannotWrite;
        }
        if (hashes != nullptr && !catchingUp && frames % 30 == 1) {
            std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
            for (std::uint8_t byte : device_->readBackBuffer())
                hash = (hash ^ byte) * 0x100000001b3ull;
            std::fprintf(hashes.get(), "%lld %.4f %016llx\n", static_cast<long long>(frames),
                         static_cast<double>(demo->demoTime),
                         static_cast<unsigned long long>(hash));
        }
        if (exitCode == exitCannotWrite)
            last = true;
        if (!options.capture.empty() && !catchingUp && exitCode == exitOk) {
            if (mixer == nullptr || !capture.addFrame(device_->readBackBuffer(), *mixer, error)) {
                progress.done();
                std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n",
                             options.capture.c_str(),
                             mixer == nullptr ? "there is no sound system" : error.c_str());
                exitCode = exitCannotWrite;
                last = true;
            } else {
                progress.update(demo->demoTime, capture.frames());
            }
        }
        if (!catchingUp)
            device_->Present();
        if (!options.headless)
            titleLine.update(window_, demo->demoTime, controls_.paused());
        report.addFrame(demo->demoTime, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - frameStart)
                                            .count());
        if (last)
            break;
    }

    if (!options.capture.empty()) {
        progress.done();
        if (exitCode != exitOk) {
            capture.abort();
        } else if (!capture.finish(error)) {
            std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n", options.capture.c_str(),
                         error.c_str());
            exitCode = exitCannotWrite;
        }
    }
    // At its end the demo starts over when asked to.
    if (options.loop && !userClosed_ && demo->demoTime >= demoEnd && exitCode == exitOk)
        restartAt_ = 0.0f;
    controls_.setMixer(nullptr);
    debugLog("End of the run at " + std::to_string(demo->demoTime) + " s: OpenGL objects " +
             moGlObjects::summary() + ", peak memory " + std::to_string(moPeakMemoryKb() / 1024) +
             " MB");
    manager->shutdown();
    devView.reset();
    demo.reset();
    setup.reset();
    if (trace != nullptr && (std::fflush(trace.get()) != 0 || std::ferror(trace.get()) != 0)) {
        std::fprintf(stderr, "morrowlight: cannot write event trace %s: %s\n",
                     options.traceEvents.c_str(), std::strerror(errno));
        exitCode = exitCannotWrite;
    }
    trace.reset();
    if (hashes != nullptr && (std::fflush(hashes.get()) != 0 || std::ferror(hashes.get()) != 0)) {
        std::fprintf(stderr, "morrowlight: cannot write frame hashes %s: %s\n",
                     options.frameHashes.c_str(), std::strerror(errno));
        exitCode = exitCannotWrite;
    }
    hashes.reset();
    moFrameProfile::disable();
    if (!report.closeProfile(error)) {
        std::fprintf(stderr, "morrowlight: cannot write profile %s: %s\n", options.profile.c_str(),
                     error.c_str());
        exitCode = exitCannotWrite;
    }
    if (options.benchmark && exitCode == exitOk) {
        report.printTable(stdout);
        if (!options.benchmarkJson.empty() && !report.writeJson(options.benchmarkJson, error)) {
            std::fprintf(stderr, "morrowlight: cannot write benchmark %s: %s\n",
                         options.benchmarkJson.c_str(), error.c_str());
            exitCode = exitCannotWrite;
        }
    }
    if (options.glDebug && moDevice::getGlErrorCount() > 0) {
        std::fprintf(stderr, "morrowlight: %lld OpenGL errors\n", moDevice::getGlErrorCount());
        exitCode = exitGlErrors;
    }
    setFramework(nullptr);
    device_.reset();
    if (options.glDebug) {
        if (moDevice::getGlWarningCount() > 0)
            std::fprintf(stderr, "morrowlight: %lld OpenGL warnings\n",
                         moDevice::getGlWarningCount());
        // Everything the run made is given back by now.
        if (moGlObjects::liveTotal() != 0) {
            std::fprintf(stderr, "morrowlight: OpenGL objects left at shutdown: %s\n",
                         moGlObjects::summary().c_str());
            exitCode = exitGlErrors;
        }
    }
    window_.close();
    moManager::destroyInstance();
    return exitCode;
}

void moApplication::showMessageBox(std::string_view text, std::string_view caption) {
    const std::string line =
        std::string(caption) + (caption.empty() ? "" : ": ") + std::string(text);
    if (!interactive_ || !window_.showMessageBox(text, caption))
        std::fprintf(stderr, "morrowlight: %s\n", line.c_str());
}

bool moApplication::writeScreenshot(const std::string& path) {
    // The picture as the window shows it: opaque, whatever alpha was written.
    std::vector<std::uint8_t> pixels = device_->readBackBuffer();
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    if (moWritePng(path, device_->getBackBufferWidth(), device_->getBackBufferHeight(), pixels))
        return true;
    std::fprintf(stderr, "morrowlight: cannot write screenshot %s\n", path.c_str());
    return false;
}

void moApplication::onFrameRender() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    moManager::getInstance()->update();
}

void moApplication::onKey(int virtualKey, bool down, bool alt) {
    keyState[virtualKey & 0xff] = down;
    if (!down)
        return;
    if (virtualKey == 0x1B) {
        closeRequested_ = true;
        userClosed_ = true;
    } else if (virtualKey == 0x0D && alt) {
        window_.toggleFullscreen();
    } else {
        controls_.onKey(virtualKey);
    }
}

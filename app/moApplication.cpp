#include "app/moApplication.h"

#include "app/moCapture.h"
#include "app/moCaptureDuty.h"
#include "app/moCatchUp.h"
#include "app/moCmdDevView.h"
#include "app/moConfig.h"
#include "app/moDataDirectory.h"
#include "app/moEffectWatcher.h"
#include "app/moFrameHashDuty.h"
#include "app/moFrameTimesDuty.h"
#include "app/moInterrupt.h"
#include "app/moOptions.h"
#include "app/moOutputPaths.h"
#include "app/moRunDuty.h"
#include "app/moRunReport.h"
#include "app/moScreenshotDuty.h"
#include "app/moShaderDump.h"
#include "app/moTitleLine.h"
#include "audio/moAudioOutput.h"
#include "audio/moFmodManager.h"
#include "audio/moSoundEvent.h"
#include "audio/moSoundSystem.h"
#include "core/moDebugLog.h"
#include "core/moFrameProfile.h"
#include "core/moFrameTimer.h"
#include "core/moGlobals.h"
#include "core/moMachine.h"
#include "core/moManager.h"
#include "core/moMemoryLedger.h"
#include "core/moOutputFile.h"
#include "core/moPeakMemory.h"
#include "core/moProcessClock.h"
#include "core/moRandom.h"
#include "demo/moDemoScene.h"
#include "demo/moDemoTimeline.h"
#include "geometry/moVolume.h"
#include "import/moFbxFile.h"
#include "import/moSetupStdFbxScene.h"
#include "render/device/moDevice.h"
#include "render/device/moGlObjects.h"
#include "render/device/moImageFile.h"
#include "scene/moScene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* windowTitle = moTitleLine::title;
constexpr const char* sceneFile = "media/fbx/demoscene.fbx";
constexpr int largestWindowSide = 16384;

// `text` is what config.xml says, when the value came from there.
bool checkSide(const char* name, int value, const std::string& text) {
    if (configNumberIsCutShort(text.c_str())) {
        std::fprintf(stderr, "morrowlight: config.xml: %s \"%s\" is not a whole number\n", name,
                     text.c_str());
        return false;
    }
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

// A message of several lines as one log line each.
void debugLogLines(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        debugLog(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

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
    try {
        return runDemo(argc, argv);
    } catch (const std::bad_alloc&) {
        // Screen-sized buffers are the ones that grow with what a user asks for.
        // The run's own files are given back by now (their owners unwound);
        // the engine is left half made, and tearing it down would only fail
        // again: the process ends here.
        // The size as asked for (the picture inside it may be narrower).
        std::fprintf(stderr, "morrowlight: the size %dx%d does not fit in memory\n", outputWidth_,
                     outputHeight_);
        std::fflush(stderr);
        std::_Exit(exitNoDevice);
    }
}

int moApplication::runDemo(int argc, const char* const* argv) {
    moOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitUsage;
    }
    if (options.help) {
        std::fputs(optionsUsage(), stdout);
        return exitOk;
    }
    moCatchInterrupts();
    // The files the run writes are named from where it was started, also in
    // a restart, which starts in the data folder.
    arguments_ = withAbsolutePaths(std::vector<std::string>(argv + 1, argv + argc));
    makeOptionPathsAbsolute(options);
    if (!checkOutputsDistinct(options, error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitUsage;
    }
    if (options.log || debugLogRequestedByEnvironment())
        enableDebugLogToStderr();
    const std::optional<moDataDirectory> data = findDataDirectory(options.dataDir, error);
    if (!data.has_value()) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitUsage;
    }
    if (data->found) {
        std::error_code ec;
        std::filesystem::current_path(data->path, ec);
        if (ec) {
            std::fprintf(stderr, "morrowlight: cannot work in %s: %s\n", data->path.c_str(),
                         ec.message().c_str());
            return exitUsage;
        }
    } else if (!std::filesystem::exists("config.xml")) {
        debugLog("Error loading config.xml file!");
        std::string places;
        for (std::size_t i = 0; i < data->searched.size(); ++i)
            places += (i == 0                           ? ""
                       : i + 1 == data->searched.size() ? " and "
                                                        : ", ") +
                      data->searched[i].string();
        std::fprintf(stderr,
                     "morrowlight: no data folder found (looked in %s for config.xml, effects/ "
                     "and media/); use --data DIR\n",
                     places.c_str());
        return exitConfigUnreadable;
    }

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
    if (configNumberIsCutShort(config.fullscreenText.c_str())) {
        std::fprintf(stderr, "morrowlight: config.xml: fullscreen \"%s\" is not a whole number\n",
                     config.fullscreenText.c_str());
        return exitUsage;
    }
    // The engine draws the 4:3 picture; a window of another shape shows it
    // centred between black bars.
    outputWidth_ = config.width;
    outputHeight_ = config.height;
    picture_ = moPictureFrame::fit(config.width, config.height);
    screenWidth = picture_.width;
    screenHeight = picture_.height;

    // Every file the run writes is checked before anything opens, and each
    // replaces a file of its name only when it is whole.
    const auto cannotWrite = [](const char* what, const std::string& path, const std::string& why) {
        std::fprintf(stderr, "morrowlight: cannot write %s %s: %s\n", what, path.c_str(),
                     why.c_str());
        return exitCannotWrite;
    };
    moOutputFile trace;
    if (!options.traceEvents.empty() && !trace.open(options.traceEvents, error))
        return cannotWrite("event trace", options.traceEvents, error);
    moOutputFile hashes;
    if (!options.frameHashes.empty()) {
        if (!hashes.open(options.frameHashes, error))
            return cannotWrite("frame hashes", options.frameHashes, error);
        std::fputs("# frame demo-time fnv1a64-of-rgba\n", hashes.file());
    }
    moRunReport report;
    if (!options.profile.empty() && !report.openProfile(options.profile, error))
        return cannotWrite("profile", options.profile, error);
    if (options.benchmark)
        report.collectParts();
    if (!options.benchmarkJson.empty() && !moOutputFile::probe(options.benchmarkJson, error))
        return cannotWrite("benchmark", options.benchmarkJson, error);
    std::optional<moShaderDump> shaderDump;
    if (!options.dumpShaders.empty()) {
        if (!moShaderDump::check(options.dumpShaders, error))
            return cannotWrite("shader dump", options.dumpShaders, error);
        shaderDump.emplace(options.dumpShaders);
    }
    const std::vector<float>& shotTimes = options.screenshotTimes;
    for (const std::string& shot : screenshotFiles(options))
        if (!moOutputFile::probe(shot, error))
            return cannotWrite("screenshot", shot, error);
    const float demoEnd = moDemoTimeline::endTime();
    const float runEnd = options.end > 0.0f ? std::min(options.end, demoEnd) : demoEnd;
    moCapture capture;
    long long captureFrames = 0; // the frames the capture holds when complete
    if (!options.capture.empty()) {
        if (!moCapture::ffmpegAvailable()) {
            std::fprintf(stderr, "morrowlight: --capture needs ffmpeg and ffprobe, which are not "
                                 "installed (Debian package ffmpeg; scripts/install-deps.sh "
                                 "installs it)\n");
            return exitUsage;
        }
        if (!capture.begin(options.capture, config.width, config.height, options.captureFps,
                           error)) {
            std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n", options.capture.c_str(),
                         error.c_str());
            return exitCannotWrite;
        }
        const double fps = options.captureFps;
        captureFrames = std::llround(static_cast<double>(runEnd) * fps) -
                        std::llround(static_cast<double>(options.start) * fps);
    }
    if (options.fixedFrameTime > 0.0f)
        setFixedFrameTime(options.fixedFrameTime);
    if (options.seed.has_value())
        setFixedRandomSeed(*options.seed);

    // The scene file and the head volume are read on threads of their own
    // while the window opens and the loading screen shows; the frames that
    // load them take what was read.
    moFbxFile::readAhead(sceneFile);
    moVolume::readAhead(moVolume::defaultFile);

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
    moMachine machine = moMachine::here();
    moDevice::driverStrings(machine.renderer, machine.glVersion, machine.vendor);
    debugLog("Drawn by " + machine.describe());
    report.setMachine(machine);
    device_ = std::make_unique<moDevice>(picture_.width, picture_.height, &window_);
    if (!device_->create(error)) {
        std::fprintf(stderr, "morrowlight: %s\n", error.c_str());
        return exitNoDevice;
    }
    setFramework(this);
    auto setup = std::make_unique<moSetupStdFbxScene>();
    moAudioOutput::setSilent(options.headless);
    // A capture pulls the sound itself, exactly as much as each frame lasts.
    moAudioOutput::setWithoutDevice(!options.capture.empty());
    getFmodManager()->initialize();
    getFmodManager()->load("media/fmod/demo.fev");
    if (options.music && getFmodManager()->event != nullptr)
        getFmodManager()->event->start();
    setup->setFileName(sceneFile);
    auto demo = std::make_unique<moDemoScene>();
    setup->setDemoCommand(demo.get());
    if (!options.camera.empty())
        demo->setStartTime(options.at);

    long long frames = 0;
    if (trace.isOpen()) {
        std::fputs("# demo-time frame event due-time\n", trace.file());
        demo->setEventObserver(
            [&frames, file = trace.file()](float demoTime, float due, int event) {
                std::fprintf(file, "%.6f %lld %d %.6f\n", static_cast<double>(demoTime), frames + 1,
                             event, static_cast<double>(due));
            });
    }
    moManager* manager = moManager::getInstance();
    manager->addCommand(setup.get(), false);

    std::unique_ptr<moCmdDevView> devView;
    if (options.profilePasses) {
        device_->startWorkQueries();
        moFrameProfile::enable([device = device_.get()] { return device->readWork(); });
    }
    if (options.glDebug) {
        // Sections name the pass a feedback loop is found in; without pass
        // timing they measure nothing.
        if (!moFrameProfile::isEnabled())
            moFrameProfile::enable([] { return moWorkCounts{}; });
        moDevice::enableFeedbackCheck([] { return moFrameProfile::currentSection(); });
    }
    moMixer* mixer = getFmodManager()->getEventSystem() != nullptr
                         ? &getFmodManager()->getEventSystem()->getMixer()
                         : nullptr;
    controls_.setMixer(mixer);

    // What the run does with its frames besides showing them, in this order.
    const auto pixels = [this] { return shownFrame(); };
    std::vector<std::unique_ptr<moRunDuty>> duties;
    if (!options.screenshot.empty())
        duties.push_back(std::make_unique<moScreenshotDuty>(
            options.screenshot, shotTimes, options.frames == 0,
            [this](const std::string& path) { return writeScreenshot(path); }));
    if (hashes.isOpen())
        duties.push_back(std::make_unique<moFrameHashDuty>(hashes, pixels));
    if (!options.capture.empty())
        duties.push_back(std::make_unique<moCaptureDuty>(capture, options.capture, captureFrames,
                                                         options.start, runEnd, mixer, pixels));
    if (!options.headless)
        duties.push_back(
            std::make_unique<moTitleLine>(window_, [this] { return controls_.paused(); }));
    duties.push_back(std::make_unique<moFrameTimesDuty>(report));

    moRunFrame frame;         // the frame just made, as the duties see it
    moRunState state;         // the exit code so far, and whether the run ends
    long long demoFrames = 0; // frames since the demo started
    bool demoShown = false;   // a demo frame was shown
    moCatchUp catchUp(mixer);
    if (options.start > 0.0f)
        catchUp.begin(demoFrames, std::max(0.0, static_cast<double>(options.start) - options.at),
                      moCatchUp::startStep);
    moEffectWatcher effectWatcher;
    double lastMusicAt = -1.0; // the music's position and the demo clock in the
    float lastClockAt = 0.0f;  // last frame shown while the music played
    while (!closeRequested_ && moInterruptSignal() == 0) {
        frame.started = std::chrono::steady_clock::now();
        window_.pollEvents(*this);
        if (closeRequested_ || moInterruptSignal() != 0)
            break;
        if (controls_.paused()) {
            // The picture stays; clock, music and simulations stand still.
            device_->Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            continue;
        }
        if (const float jump = controls_.takeJump(); jump != 0.0f && demo->demoTime >= 0.0f) {
            if (jump > 0.0f) {
                catchUp.jump(demoFrames, jump);
            } else {
                // Back means from the start again: the same steps up to there.
                restartAt_ = std::max(0.0f, demo->demoTime + jump);
                break;
            }
        }
        if (options.watchEffects)
            effectWatcher.poll();
        device_->setDrawing(catchUp.draws(demoFrames));
        // Where the music is as the frame reads its time: the last frame
        // that heard it compares the clock with it at the end.
        const double musicAtFrame =
            getFmodManager()->event != nullptr ? getFmodManager()->event->position() : -1.0;
        onFrameRender();
        if (musicAtFrame >= 0.0 && demo->demoTime >= 0.0f && !catchUp.active()) {
            lastMusicAt = musicAtFrame;
            lastClockAt = demo->demoTime;
        }
        ++frames;
        const bool demoRunning = demo->demoTime >= 0.0f;
        frame.frames = frames;
        frame.demoTime = demo->demoTime;
        frame.demoRunning = demoRunning;
        if (demoRunning && ++demoFrames == 1) {
            // What the loading freed on the main heap is given back to the
            // system (the reading threads give back their own).
            malloc_trim(0);
            char text[80];
            std::snprintf(text, sizeof text, "First demo frame at %.3f s after launch",
                          moSecondsSinceLaunch());
            debugLog(text);
            debugLogLines(moMemoryLedger::table("at the first demo frame"));
        }
        // The set-up made the scene in the first frame; a development view
        // joins it from the next one.
        if (frames == 1 && !options.camera.empty() && setup->getScene() != nullptr) {
            devView = std::make_unique<moCmdDevView>(setup->getScene(), setup->getSchema(),
                                                     options.camera, options.at);
            setup->getScene()->addUpdateCommand(devView.get(), true);
        }
        // The scene file is read in the second frame: from then on, a camera
        // the development view asks for must be there.
        if (devView != nullptr && frames == 2 && !devView->cameraFound()) {
            std::fprintf(stderr, "morrowlight: the scene has no camera \"%s\"\n",
                         options.camera.c_str());
            state.exitCode = exitUsage;
            break;
        }
        catchUp.afterFrame(demoFrames, demoRunning, demo->demoTime, getFmodManager()->event);
        const bool catchingUp = catchUp.active();
        frame.shown = !catchingUp;
        if (frame.shown)
            ++frame.shownFrames;
        demoShown = demoShown || (frame.shown && demoRunning);
        state.last = options.frames > 0 && frame.shownFrames >= options.frames;
        if (options.capture.empty() && options.end > 0.0f && !catchingUp &&
            demo->demoTime >= options.end) {
            state.last = true;
            state.endReached = true;
        }
        for (const auto& duty : duties)
            duty->afterFrame(frame, state);
        if (state.exitCode == exitCannotWrite)
            state.last = true;
        if (frame.shown)
            device_->Present();
        for (const auto& duty : duties)
            duty->afterShown(frame);
        if (state.last)
            break;
    }
    device_->setDrawing(true);
    const int interrupt = moInterruptSignal();
    state.interrupt = interrupt;
    for (const auto& duty : duties)
        duty->afterRun(frame, state);

    // At its end (the demo's, or --end) the run starts over when asked to.
    if (closeRequested_ && !userClosed_)
        state.endReached = true;
    if (options.loop && state.endReached && interrupt == 0 && state.exitCode == exitOk)
        restartAt_ = options.start;
    controls_.setMixer(nullptr);

    // The demo clock against the music in the last frame that heard it: how
    // far the mixer had taken the music as the frame read its time (it is
    // heard a device buffer later) and by how much the clock ran ahead. In
    // real time the two keep together; a fixed step runs at its own pace.
    std::string musicLine = "End of the music: never heard";
    if (lastMusicAt >= 0.0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "End of the music at %.3f s, the demo clock at %.3f s: %+.1f ms ahead%s",
                      lastMusicAt, static_cast<double>(lastClockAt),
                      (static_cast<double>(lastClockAt) - lastMusicAt) * 1000.0,
                      getFixedFrameTime() > 0.0f ? " (a fixed step)" : "");
        musicLine = text;
    }
    debugLogLines(moMemoryLedger::table("at the end of the run"));
    debugLog("End of the run at " + std::to_string(demo->demoTime) + " s: OpenGL objects " +
             moGlObjects::summary() + ", peak memory " + std::to_string(moPeakMemoryKb() / 1024) +
             " MB");
    moFbxFile::dropReadAhead();
    moVolume::dropReadAhead();
    manager->shutdown();
    devView.reset();
    demo.reset();
    setup.reset();
    // What the run recorded is kept when it played as asked or was stopped
    // by the user once the demo showed; a failed run, or one stopped while it
    // loaded (a loop's next round included), leaves the files it would have
    // replaced.
    int exitCode = state.exitCode;
    const bool keep = exitCode == exitOk && (interrupt == 0 || demoShown);
    for (auto [file, what] : {std::pair{&trace, "event trace"}, {&hashes, "frame hashes"}}) {
        if (!file->isOpen())
            continue;
        if (!keep)
            file->discard();
        else if (!file->commit(error))
            exitCode = cannotWrite(what, file->path(), error);
    }
    if (shaderDump.has_value() && !shaderDump->error().empty()) {
        std::fprintf(stderr, "morrowlight: cannot write the shader dump: %s\n",
                     shaderDump->error().c_str());
        exitCode = exitCannotWrite;
    }
    moFrameProfile::disable();
    if (!keep)
        report.discardProfile();
    else if (!report.closeProfile(error))
        exitCode = cannotWrite("profile", options.profile, error);
    // An interrupted benchmark has measured only a part: it writes nothing.
    if (options.benchmark && exitCode == exitOk && interrupt == 0) {
        const bool jsonToStdout =
            !options.benchmarkJson.empty() && isStandardOutput(options.benchmarkJson);
        report.printTable(jsonToStdout ? stderr : stdout);
        std::fflush(jsonToStdout ? stderr : stdout);
        if (!options.benchmarkJson.empty() && !report.writeJson(options.benchmarkJson, error))
            exitCode = cannotWrite("benchmark", options.benchmarkJson, error);
    }
    if (options.glDebug && moDevice::getGlErrorCount() > 0) {
        std::fprintf(stderr, "morrowlight: %lld OpenGL errors\n", moDevice::getGlErrorCount());
        exitCode = exitGlErrors;
    }
    if (options.glDebug && moDevice::getFeedbackLoopCount() > 0) {
        std::fprintf(stderr, "morrowlight: %lld draws sampled a texture they drew into\n",
                     moDevice::getFeedbackLoopCount());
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
    if (interrupt != 0 && exitCode == exitOk)
        exitCode = 128 + interrupt;
    debugLog(musicLine);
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
    std::vector<std::uint8_t> pixels = shownFrame();
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    std::string reason;
    if (moWritePng(path, outputWidth_, outputHeight_, pixels, &reason))
        return true;
    std::fprintf(stderr, "morrowlight: cannot write screenshot %s: %s\n", path.c_str(),
                 reason.c_str());
    return false;
}

std::vector<std::uint8_t> moApplication::shownFrame() {
    return picture_.frame(device_->readBackBuffer(), outputWidth_, outputHeight_);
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

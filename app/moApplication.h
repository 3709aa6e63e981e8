#pragma once

#include "app/moExitCode.h"
#include "app/moPictureFrame.h"
#include "app/moPlayerControls.h"
#include "app/moWindow.h"
#include "core/moFramework.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class moDevice;

// The program: reads the configuration, opens the window and the device, runs
// the frame loop until the window closes, and tears down in order.
class moApplication final : public moFramework, private moWindow::Handler {
public:
    moApplication();
    ~moApplication();
    moApplication(const moApplication&) = delete;
    moApplication& operator=(const moApplication&) = delete;

    // Plays the demo as the options say; answers the process exit code.
    int run(int argc, const char* const* argv);
    // After run: the program's arguments for starting it again (a jump back,
    // or --loop at the demo's end), or nothing.
    std::optional<std::vector<std::string>> restartArguments() const;

    moDevice* getDevice() override { return device_.get(); }
    void requestClose() override { closeRequested_ = true; }
    // A real box only in a visible, interactive run (not headless, not under CI,
    // standard input a terminal); otherwise one line on stderr.
    void showMessageBox(std::string_view text, std::string_view caption) override;

private:
    int runDemo(int argc, const char* const* argv);
    // Once per frame: clear, then the manager's update.
    void onFrameRender();
    // False (after a message) when the file cannot be written.
    bool writeScreenshot(const std::string& path);
    // The frame as the window shows it, at the output's size: the picture
    // between its bars.
    std::vector<std::uint8_t> shownFrame();
    void onKey(int virtualKey, bool down, bool alt) override;
    void onCloseRequested() override {
        closeRequested_ = true;
        userClosed_ = true;
    }

    moWindow window_;
    std::unique_ptr<moDevice> device_;
    moPictureFrame picture_;
    int outputWidth_ = 0, outputHeight_ = 0;
    bool closeRequested_ = false;
    bool interactive_ = false;
    bool userClosed_ = false;
    moPlayerControls controls_;
    std::optional<float> restartAt_;
    std::vector<std::string> arguments_;
};

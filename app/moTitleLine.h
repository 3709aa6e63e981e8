#pragma once

#include "app/moRunDuty.h"

#include <chrono>
#include <functional>

class moWindow;

// The window title while the demo plays: its time, part and frame rate,
// renewed twice a second.
class moTitleLine final : public moRunDuty {
public:
    static constexpr const char* title = "Morrowlight - Schattenlauf";

    // `paused` says whether the player is paused.
    moTitleLine(moWindow& window, std::function<bool()> paused);
    void afterShown(const moRunFrame& frame) override;

private:
    moWindow& window_;
    std::function<bool()> paused_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    int frames_ = 0;
};

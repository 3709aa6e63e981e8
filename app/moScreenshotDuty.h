#pragma once

#include "app/moRunDuty.h"

#include <functional>
#include <string>
#include <vector>

// Screenshots: with times, the first shown frame whose clock reaches each
// time (the run ends after the last one unless it counts frames); without,
// the frame the run ends on. A shot that was not taken fails the run.
class moScreenshotDuty final : public moRunDuty {
public:
    // Writes the shown frame to a file; false after saying why.
    using Writer = std::function<bool(const std::string& path)>;

    // `file`: the screenshot file (timed shots are named after it); `times`
    // increasing; `endsRun`: the last timed shot ends the run.
    moScreenshotDuty(std::string file, std::vector<float> times, bool endsRun, Writer write);

    void afterFrame(const moRunFrame& frame, moRunState& state) override;
    void afterRun(const moRunFrame& frame, moRunState& state) override;

private:
    std::string file_;
    std::vector<float> times_;
    bool endsRun_;
    Writer write_;
    std::size_t next_ = 0; // the next timed shot
};

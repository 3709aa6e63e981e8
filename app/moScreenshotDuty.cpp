/*
 * Writes screenshots at the requested demo times or, with none requested, one when the run ends.
 * afterFrame moves next_ along the times as the clock reaches them; afterRun takes the untimed
 * shot or names the times never reached. A shot that fails or is missing sets the exit code to
 * exitCannotWrite.
 */
#include "app/moScreenshotDuty.h"

#include "app/moExitCode.h"
#include "app/moOptions.h"

#include <algorithm>
#include <cstdio>

moScreenshotDuty::moScreenshotDuty(std::string file, std::vector<float> times, bool endsRun,
                                   Writer write)
    : file_(std::move(file)), times_(std::move(times)), endsRun_(endsRun),
      write_(std::move(write)) {}

void moScreenshotDuty::afterFrame(const moRunFrame& frame, moRunState& state) {
    // One frame can reach several times: with 1.0 and 1.5 asked for, a frame at 1.7 writes both
    // files. next_ never goes back, hence the increasing order.
    while (frame.shown && next_ < times_.size() && frame.demoTime >= times_[next_]) {
        if (!write_(screenshotPathAt(file_, times_[next_])))
            state.exitCode = exitCannotWrite;
        // A failed shot is passed too, so it is neither retried nor listed as missing.
        ++next_;
    }
    // Without the empty check, 0 == 0 would end an untimed run at its first frame.
    if (!times_.empty() && next_ == times_.size() && endsRun_)
        state.last = true;
}

void moScreenshotDuty::afterRun(const moRunFrame& frame, moRunState& state) {
    // The last frame is the one the run ends on, whatever ended it.
    if (times_.empty() && state.exitCode == exitOk && state.interrupt == 0) {
        if (frame.shownFrames > 0) {
            if (!write_(file_))
                state.exitCode = exitCannotWrite;
        } else {
            std::fprintf(stderr,
                         "morrowlight: no screenshot written to %s: the run ended "
                         "before it showed a frame\n",
                         file_.c_str());
            state.exitCode = exitCannotWrite;
        }
    }
    // An earlier failure keeps its own exit code, and a run stopped by a signal is not blamed for
    // missing shots.
    if (next_ < times_.size() && state.exitCode == exitOk && state.interrupt == 0) {
        std::string missing;
        for (std::size_t i = next_; i < times_.size(); ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%g s", i == next_ ? "" : ", ",
                          static_cast<double>(times_[i]));
            missing += text;
        }
        std::fprintf(stderr, "morrowlight: no screenshot taken at %s: the run ended at %.2f s\n",
                     missing.c_str(), static_cast<double>(std::max(0.0f, frame.demoTime)));
        state.exitCode = exitCannotWrite;
    }
}

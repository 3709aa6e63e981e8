/*
 * Feeds a run's shown demo frames to the capture and settles the file once the run is over.
 * afterFrame adds frames until the wanted count is reached or one fails, and ends the run through
 * the shared run state. afterRun reads the exit code left there to choose between finishing and
 * aborting.
 */
#include "app/moCaptureDuty.h"

#include "app/moExitCode.h"

#include <cstdio>

// The capture is held by reference, so it must outlive the duty.
moCaptureDuty::moCaptureDuty(moCapture& capture, std::string path, long long frames, float start,
                             float end, moMixer* mixer, moFramePixels pixels)
    : capture_(capture), path_(std::move(path)), frames_(frames), progress_(start, end),
      mixer_(mixer), pixels_(std::move(pixels)) {}

void moCaptureDuty::afterFrame(const moRunFrame& frame, moRunState& state) {
    if (!frame.shown || !frame.demoRunning || state.exitCode != exitOk ||
        capture_.frames() >= frames_)
        return;
    std::string error;
    // Without a mixer the short circuit leaves the pixels unread and `error` empty, hence the
    // separate reason in the message.
    if (mixer_ == nullptr || !capture_.addFrame(pixels_(), *mixer_, error)) {
        progress_.done();
        std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n", path_.c_str(),
                     mixer_ == nullptr ? "there is no sound system" : error.c_str());
        state.exitCode = exitCannotWrite;
        state.last = true;
    } else {
        progress_.update(frame.demoTime, capture_.frames());
    }
    if (capture_.frames() >= frames_) {
        state.last = true;
        state.endReached = true;
    }
}

void moCaptureDuty::afterRun(const moRunFrame& frame, moRunState& state) {
    progress_.done();
    std::string error;
    // Tested first, so that a failed run never reaches finish, which would write the output.
    if (state.exitCode != exitOk) {
        capture_.abort();
    } else if (capture_.frames() == 0) {
        capture_.abort();
        std::fprintf(stderr,
                     "morrowlight: capture %s before its first frame: nothing "
                     "written to %s\n",
                     state.interrupt != 0 ? "interrupted" : "ended", path_.c_str());
        // An interrupt before the first frame leaves the exit code alone; a run that ended by
        // itself without one counts as failed.
        if (state.interrupt == 0)
            state.exitCode = exitCannotWrite;
    } else if (!capture_.finish(error)) {
        std::fprintf(stderr, "morrowlight: cannot capture to %s: %s\n", path_.c_str(),
                     error.c_str());
        state.exitCode = exitCannotWrite;
    } else if (state.interrupt != 0) {
        std::fprintf(stderr,
                     "morrowlight: capture interrupted at %.2f s: %lld frames kept in "
                     "%s\n",
                     static_cast<double>(frame.demoTime), capture_.frames(), path_.c_str());
    }
}

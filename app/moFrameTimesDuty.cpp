/*
 * Hands a shown frame's elapsed milliseconds to the report, and has it skip a frame that was not
 * shown.
 */
#include "app/moFrameTimesDuty.h"

#include "app/moRunReport.h"

void moFrameTimesDuty::afterShown(const moRunFrame& frame) {
    if (!frame.shown) {
        report_.skipFrame();
        return;
    }
    report_.addFrame(frame.demoTime, std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - frame.started)
                                         .count());
}

#pragma once

#include "app/moRunDuty.h"

class moRunReport;

// The run report's frame times: each shown frame's wall time from the start
// of its loop to after it is shown. Frames caught up are not measured: their
// sections are dropped, not added to the first frame shown.
class moFrameTimesDuty final : public moRunDuty {
public:
    explicit moFrameTimesDuty(moRunReport& report) : report_(report) {}
    void afterShown(const moRunFrame& frame) override;

private:
    moRunReport& report_;
};

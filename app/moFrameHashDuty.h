#pragma once

#include "app/moRunDuty.h"

class moOutputFile;

// Frame hashes: the number, the demo time and a 64-bit FNV-1a hash of the
// pixels of the shown frames 1, 31, 61 … of the run, a line each.
class moFrameHashDuty final : public moRunDuty {
public:
    // `file` is open, its header written; the run keeps or drops it.
    moFrameHashDuty(moOutputFile& file, moFramePixels pixels);
    void afterFrame(const moRunFrame& frame, moRunState& state) override;

private:
    moOutputFile& file_;
    moFramePixels pixels_;
};

#pragma once

#include "app/moRunDuty.h"

#include <cstdint>
#include <functional>
#include <vector>

class moOutputFile;

// Frame hashes: the number, the demo time and a 64-bit FNV-1a hash of the
// pixels of the shown frames 1, 31, 61 … of the run, a line each.
class moFrameHashDuty final : public moRunDuty {
public:
    // The shown frame's pixels, as a screenshot would hold them.
    using Pixels = std::function<std::vector<std::uint8_t>()>;

    // `file` is open, its header written; the run keeps or drops it.
    moFrameHashDuty(moOutputFile& file, Pixels pixels);
    void afterFrame(const moRunFrame& frame, moRunState& state) override;

private:
    moOutputFile& file_;
    Pixels pixels_;
};

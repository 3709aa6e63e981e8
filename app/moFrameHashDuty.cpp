/*
 * Folds the pixel bytes of a sampled frame into one number and prints it to a file owned
 * elsewhere.
 */
#include "app/moFrameHashDuty.h"

#include "core/moOutputFile.h"

#include <cstdio>

moFrameHashDuty::moFrameHashDuty(moOutputFile& file, moFramePixels pixels)
    : file_(file), pixels_(std::move(pixels)) {}

void moFrameHashDuty::afterFrame(const moRunFrame& frame, moRunState&) {
    // Frame 31 leaves 1 and is hashed, frame 30 leaves 0.
    if (!frame.shown || frame.frames % 30 != 1)
        return;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : pixels_())
        hash = (hash ^ byte) * 0x100000001b3ull;
    std::fprintf(file_.file(), "%lld %.4f %016llx\n", frame.frames,
                 static_cast<double>(frame.demoTime), static_cast<unsigned long long>(hash));
}

#pragma once

#include "math/moFitRect.h"

#include <cstdint>
#include <vector>

// Where the demo's picture lies in an output of any shape: the projection
// is fixed at 4:3, so the picture is the largest 4:3 rectangle that fits,
// centred, with black bars on the other two sides (none when the output is
// 4:3 itself). The engine draws at the picture's size; screenshots and
// captures are the output's size.
struct moPictureFrame : moFitRect {
    static moPictureFrame fit(int outputWidth, int outputHeight) {
        return {moFitRect::centred(outputWidth, outputHeight, 4, 3)};
    }
    // The picture (width x height RGBA, rows from the top) laid into an
    // opaque black output of the given size; the picture itself when it
    // fills the output.
    std::vector<std::uint8_t> frame(std::vector<std::uint8_t> picture, int outputWidth,
                                    int outputHeight) const;
};

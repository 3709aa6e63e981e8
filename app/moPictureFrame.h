#pragma once

#include <cstdint>
#include <vector>

// Where the demo's picture lies in an output of any shape: the projection
// is fixed at 4:3, so the picture is the largest 4:3 rectangle that fits,
// centred, with black bars on the other two sides (none when the output is
// 4:3 itself). The engine draws at the picture's size; screenshots and
// captures are the output's size.
struct moPictureFrame {
    int x = 0, y = 0;          // the picture's top left corner in the output
    int width = 0, height = 0; // the picture's size

    static moPictureFrame fit(int outputWidth, int outputHeight);
    // The picture (width x height RGBA, rows from the top) laid into an
    // opaque black output of the given size.
    std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& picture, int outputWidth,
                                    int outputHeight) const;
};

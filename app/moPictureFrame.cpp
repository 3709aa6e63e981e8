/*
 * Lays an RGBA picture into a larger opaque black buffer, copying it row by row at the offset of
 * the fitted rectangle.
 */
#include "app/moPictureFrame.h"

#include <cstring>

std::vector<std::uint8_t> moPictureFrame::frame(std::vector<std::uint8_t> picture, int outputWidth,
                                                int outputHeight) const {
    if (outputWidth == width && outputHeight == height)
        return picture;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outputWidth) *
                                  static_cast<std::size_t>(outputHeight) * 4u);
    // The vector starts as zeros, so only the alpha bytes (3, 7, 11, ...) need setting.
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    const auto rowBytes = static_cast<std::size_t>(width) * 4u;
    // The copy would read past the end of a picture shorter than this; the output then stays all
    // black.
    if (picture.size() < rowBytes * static_cast<std::size_t>(height))
        return out;
    for (int row = 0; row < height; ++row)
        std::memcpy(out.data() + ((static_cast<std::size_t>(y + row) * outputWidth + x) * 4u),
                    picture.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    return out;
}

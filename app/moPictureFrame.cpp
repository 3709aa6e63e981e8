#include "app/moPictureFrame.h"

#include <algorithm>
#include <cstring>

moPictureFrame moPictureFrame::fit(int outputWidth, int outputHeight) {
    moPictureFrame f;
    const long long w = outputWidth, h = outputHeight;
    if (w * 3 > h * 4) { // wider than 4:3: bars left and right
        f.height = outputHeight;
        f.width = static_cast<int>(std::min(w, (h * 4 + 1) / 3));
    } else { // narrower: bars above and below
        f.width = outputWidth;
        f.height = static_cast<int>(std::min(h, (w * 3 + 2) / 4));
    }
    f.width = std::max(f.width, 1);
    f.height = std::max(f.height, 1);
    f.x = (outputWidth - f.width) / 2;
    f.y = (outputHeight - f.height) / 2;
    return f;
}

std::vector<std::uint8_t> moPictureFrame::frame(const std::vector<std::uint8_t>& picture,
                                                int outputWidth, int outputHeight) const {
    if (outputWidth == width && outputHeight == height)
        return picture;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outputWidth) *
                                  static_cast<std::size_t>(outputHeight) * 4u);
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    const auto rowBytes = static_cast<std::size_t>(width) * 4u;
    if (picture.size() < rowBytes * static_cast<std::size_t>(height))
        return out;
    for (int row = 0; row < height; ++row)
        std::memcpy(out.data() + ((static_cast<std::size_t>(y + row) * outputWidth + x) * 4u),
                    picture.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    return out;
}

// Lays images out on one sheet, each scaled into a tile with its caption:
//   contact_sheet --out sheet.png [--columns 4] [--tile 320x180] CAPTION=FILE ...
// Used for the camera overview in media/README.md and for looking at
// textures and screenshots side by side.
#include "ImageKit.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace imagekit;

namespace {

// Box-filtered scaling of src into the w × h rectangle at (x0, y0) of dst.
void scaleInto(Image& dst, const Image& src, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Source columns covered by target column x: shrinking 640 to 320, x = 10 averages
            // columns 20 and 21. When enlarging, both ends can fall on the same column, so the max
            // keeps at least one and count never reaches zero. Width and height scale separately,
            // so the image is stretched to fill the tile.
            const int sx0 = x * src.width / w, sx1 = std::max(sx0 + 1, (x + 1) * src.width / w);
            const int sy0 = y * src.height / h, sy1 = std::max(sy0 + 1, (y + 1) * src.height / h);
            unsigned sum[3] = {0, 0, 0}, count = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++count)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += src.at(sx, sy)[c];
            std::uint8_t* p = dst.at(x0 + x, y0 + y);
            // Adding half of count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2,
            // not 1.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            p[3] = 255;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    int columns = 4, tileW = 320, tileH = 180;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails this test and ends up reported as unknown
        // below.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--columns" && i + 1 < argc) {
            // Text that is not a number reads as 0 and becomes one column.
            columns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--tile" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &tileW, &tileH) != 2 || tileW <= 0 || tileH <= 0) {
                std::fprintf(stderr, "contact_sheet: --tile wants WxH, got %s\n", argv[i]);
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "contact_sheet: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            // Only the first '=' splits, so a file name may contain more of them; without one the
            // whole argument is both caption and file.
            const auto eq = arg.find('=');
            entries.emplace_back(eq == std::string::npos ? arg : arg.substr(0, eq),
                                 eq == std::string::npos ? arg : arg.substr(eq + 1));
        }
    }
    // Past this check there is at least one entry, so cols below cannot be zero when it divides.
    if (out.empty() || entries.empty()) {
        std::fprintf(stderr, "usage: contact_sheet --out FILE.png [--columns N] [--tile WxH] "
                             "CAPTION=FILE ...\n");
        return 2;
    }
    Font font;
    const bool captions = font.load(defaultFontPath());
    // Without a font the sheet is still made, with no caption strip under the tiles.
    const int caption = captions ? 22 : 0, gap = 4;
    const int count = static_cast<int>(entries.size());
    // Rows round up: 7 images in 4 columns give (7 + 3) / 4 = 2 rows, while 2 images narrow the
    // sheet to 2 columns.
    const int cols = std::min(columns, count), rows = (count + cols - 1) / cols;
    Image sheet(cols * (tileW + gap) + gap, rows * (tileH + caption + gap) + gap);
    sheet.fill([](float, float, int, int) -> std::array<float, 4> {
        return {0.1f, 0.1f, 0.1f, 1};
    });
    for (int k = 0; k < count; ++k) {
        const Image image = readImage(entries[static_cast<std::size_t>(k)].second);
        // A zero width marks a failed read; one such image ends the run before the sheet is
        // written.
        if (image.width == 0) {
            std::fprintf(stderr, "contact_sheet: cannot read %s\n",
                         entries[static_cast<std::size_t>(k)].second.c_str());
            return 1;
        }
        // With 4 columns, default tiles and captions, k = 5 is column 1 of row 1: x = 4 + 324 =
        // 328, y = 4 + 206 = 210.
        const int x = gap + (k % cols) * (tileW + gap),
                  y = gap + (k / cols) * (tileH + caption + gap);
        scaleInto(sheet, image, x, y, tileW, tileH);
        if (captions)
            font.drawLeft(sheet, entries[static_cast<std::size_t>(k)].first, 15, x + 4.0f,
                          y + tileH + 16.0f, {0.9f, 0.9f, 0.9f});
    }
    if (!writePng(out, sheet)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

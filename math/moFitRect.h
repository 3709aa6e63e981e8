#pragma once

#include <algorithm>

// The largest rectangle of a given shape (width : height) that fits in an
// outer one, centred in it; sides rounded to whole pixels, at least 1.
struct moFitRect {
    int x = 0, y = 0, width = 0, height = 0;

    static moFitRect centred(int outerWidth, int outerHeight, int shapeWidth, int shapeHeight) {
        moFitRect r{0, 0, outerWidth, outerHeight};
        const long long wide = static_cast<long long>(outerWidth) * shapeHeight,
                        tall = static_cast<long long>(outerHeight) * shapeWidth;
        if (wide > tall) // bars left and right
            r.width = static_cast<int>(std::min<long long>(
                outerWidth, (static_cast<long long>(outerHeight) * shapeWidth + shapeHeight / 2) /
                                shapeHeight));
        else if (tall > wide) // bars above and below
            r.height = static_cast<int>(std::min<long long>(
                outerHeight,
                (static_cast<long long>(outerWidth) * shapeHeight + shapeWidth / 2) / shapeWidth));
        r.width = std::max(r.width, 1);
        r.height = std::max(r.height, 1);
        r.x = (outerWidth - r.width) / 2;
        r.y = (outerHeight - r.height) / 2;
        return r;
    }
};

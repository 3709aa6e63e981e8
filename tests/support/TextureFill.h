#pragma once

#include "render/moTexture.h"

#include <array>
#include <cstdint>
#include <functional>

// Writes a texture's level 0 from f(x, y) -> R, G, B, A bytes (stored in
// the device's A8R8G8B8 byte order B, G, R, A).
inline void fillTexels(moTexture* texture, int width, int height,
                       const std::function<std::array<std::uint8_t, 4>(int, int)>& f) {
    int pitch = 0;
    auto* bytes = static_cast<std::uint8_t*>(texture->lock(&pitch));
    if (bytes == nullptr)
        return;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = f(x, y);
            std::uint8_t* p = bytes + y * pitch + 4 * x;
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
            p[3] = c[3];
        }
    }
    texture->unlock();
}

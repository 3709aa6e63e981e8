/*
 * Draws and stores 8-bit RGBA images: per-pixel fills, tiling noise, normal maps, text and JPEG or
 * PNG files. Colours are computed as floats in 0..1 and rounded to bytes when stored. The noise
 * functions build on one another, from a lattice hash through smooth interpolation to summed
 * octaves, and depend on nothing but their arguments. A Font must be loaded successfully before it
 * measures or draws. The three stb implementation macros may be defined in just one source file of
 * a program, or its functions would be defined twice.
 */
#include "ImageKit.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace imagekit {

void Image::fill(const std::function<std::array<float, 4>(float, float, int, int)>& f) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = f((x + 0.5f) / width, (y + 0.5f) / height, x, y);
            // Adding 0.5 before the cast rounds to the nearest byte, so 0.5 becomes 128. The clamp
            // keeps the value in range, as noise sums and mixes may overshoot.
            for (int i = 0; i < 4; ++i)
                at(x, y)[i] =
                    static_cast<std::uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
}

void Image::blend(int x, int y, std::array<float, 3> colour, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    a = std::clamp(a, 0.0f, 1.0f);
    std::uint8_t* p = at(x, y);
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(p[c] * (1 - a) +
                                         std::clamp(colour[c], 0.0f, 1.0f) * 255 * a + 0.5f);
    // Alpha only rises: at 200 a coverage of 0.5 (128) leaves it alone, while full coverage makes
    // it 255.
    p[3] = static_cast<std::uint8_t>(std::max<float>(p[3], a * 255 + 0.5f));
}

float hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow, where signed would be undefined; negative coordinates
    // convert to large unsigned values.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // 24 bits are kept because a float holds them exactly; dividing by their maximum makes both 0
    // and 1 possible results.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffffu) / 16777215.0f;
}

// Blends the hashed values of the four surrounding lattice points, first along x and then along y.
// The period must be above zero.
float valueNoise(float x, float y, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // Smoothstep weights have zero slope at both ends, which hides the lattice lines that linear
    // blending would show.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto h = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // period 4, -1 becomes 3. At x = 3.5 the right neighbour 4 wraps to 0, so the edges join.
        return hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * sx;
    const float b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Each octave has half the amplitude and twice the frequency of the one before. The sum stays at
// or below 1 - 1/2^octaves, which is 0.9375 for four.
float fractal(float u, float v, int octaves, int seed) {
    float sum = 0, amplitude = 0.5f;
    int period = 4;
    for (int o = 0; o < octaves; ++o) {
        // The period equals the number of lattice cells across the unit square, so every octave
        // repeats at u = 1 and so does the sum.
        sum += amplitude * valueNoise(u * period, v * period, period, seed + o);
        amplitude *= 0.5f;
        period *= 2;
    }
    return sum;
}

Image normalMapFromHeight(int size, const std::function<float(float, float)>& height,
                          float strength) {
    // The heights are sampled once up front, because each one is needed by four neighbours.
    std::vector<float> h(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            h[static_cast<std::size_t>(y * size + x)] =
                height((x + 0.5f) / size, (y + 0.5f) / size);
    const auto at = [&](int x, int y) {
        // Adding size once covers the -1 that the differences below ask for; opposite edges are
        // neighbours, so the map tiles.
        return h[static_cast<std::size_t>(((y + size) % size) * size + (x + size) % size)];
    };
    Image image(size, size);
    image.fill([&](float, float, int x, int y) -> std::array<float, 4> {
        // Height steps between pixels shrink as the resolution grows, and size / 64 makes up for
        // it. At size 512 and strength 2 a difference is multiplied by 0.5 * 2 * 8 = 8. Flat
        // ground gives the bytes 128, 128, 255.
        const float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * strength * size / 64.0f;
        const float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * strength * size / 64.0f;
        const float l = std::sqrt(dx * dx + dy * dy + 1.0f);
        return {(-dx / l) * 0.5f + 0.5f, (-dy / l) * 0.5f + 0.5f, (1.0f / l) * 0.5f + 0.5f, 1};
    });
    return image;
}

// The header only forward-declares stbtt_fontinfo, so it is created and deleted here, where the
// type is complete.
Font::Font() : info_(new stbtt_fontinfo{}) {}

Font::~Font() {
    delete info_;
}

bool Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // stb_truetype keeps a pointer into these bytes, so data_ must stay unchanged for as long as
    // the font is used. A file that cannot be opened leaves it empty.
    data_.assign(std::istreambuf_iterator<char>(in), {});
    if (data_.empty())
        return false;
    return stbtt_InitFont(info_, reinterpret_cast<const unsigned char*>(data_.data()), 0) != 0;
}

float Font::measure(const std::string& text, float pixelHeight) const {
    const float scale = stbtt_ScaleForPixelHeight(info_, pixelHeight);
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        // Each char is passed as one code point, which suits ASCII text.
        stbtt_GetCodepointHMetrics(info_, text[i], &advance, &bearing);
        width += advance * scale;
        if (i + 1 < text.size())
            width += scale * stbtt_GetCodepointKernAdvance(info_, text[i], text[i + 1]);
    }
    return width;
}

void Font::draw(Image& image, const std::string& text, float pixelHeight, float cx, float baseline,
                std::array<float, 3> colour) const {
    // Centring uses the sum of advances: a text 200 pixels wide at cx = 512 starts at 412.
    drawLeft(image, text, pixelHeight, cx - measure(text, pixelHeight) / 2, baseline, colour);
}

void Font::drawLeft(Image& image, const std::string& text, float pixelHeight, float x,
                    float baseline, std::array<float, 3> colour) const {
    const float scale = stbtt_ScaleForPixelHeight(info_, pixelHeight);
    float pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // The glyph is rendered with the pen's fractional part and placed at its whole part: a pen
        // at 10.25 gives a shift of 0.25 from column 10. A space yields no pixels and merely moves
        // the pen.
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(
            info_, scale, scale, pen - std::floor(pen), 0, text[i], &w, &h, &xoff, &yoff);
        for (int y = 0; y < h; ++y) {
            for (int px = 0; px < w; ++px) {
                const int ix = static_cast<int>(std::floor(pen)) + xoff + px;
                const int iy = static_cast<int>(baseline) + yoff + y;
                if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height)
                    continue;
                const float a = bitmap[y * w + px] / 255.0f;
                std::uint8_t* p = image.at(ix, iy);
                // Unlike Image::blend, this leaves alpha as it is and doesn't clamp the colour,
                // which must lie in 0..1.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(p[c] * (1 - a) + colour[c] * 255 * a + 0.5f);
            }
        }
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info_, text[i], &advance, &bearing);
        // The pen has to move exactly as measure() adds up widths, or centred text would drift.
        pen += advance * scale;
        if (i + 1 < text.size())
            pen += scale * stbtt_GetCodepointKernAdvance(info_, text[i], text[i + 1]);
    }
}

bool writeJpg(const std::filesystem::path& path, const Image& image) {
    // RGB only; quality fixed, so the bytes repeat.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width * image.height * 3));
    // Copies three bytes of every four, dropping alpha, so transparency is lost in a JPEG.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<long>(i),
                   image.rgba.begin() + static_cast<long>(i) + 3);
    return stbi_write_jpg(path.c_str(), image.width, image.height, 3, rgb.data(), 92) != 0;
}

bool writePng(const std::filesystem::path& path, const Image& image) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                          image.width * 4) != 0;
}

Image readImage(const std::filesystem::path& path) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb convert grey or RGB files to RGBA; n receives the file's own
    // count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (data == nullptr)
        return Image(0, 0);
    Image image(w, h);
    std::copy(data, data + static_cast<std::ptrdiff_t>(w) * h * 4, image.rgba.begin());
    stbi_image_free(data);
    return image;
}

} // namespace imagekit

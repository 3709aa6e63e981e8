// Writes every fixed image the program loads into a media folder:
//   make_images [--out media/textures] [--font FILE.ttf]
// The same bytes on every run (no clock, no randomness outside a fixed hash).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w * h * 4), 0) {}
    std::uint8_t* at(int x, int y) { return &rgba[static_cast<std::size_t>((y * width + x) * 4)]; }
    void fill(const std::function<std::array<float, 4>(float u, float v, int x, int y)>& f) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto c = f((x + 0.5f) / width, (y + 0.5f) / height, x, y);
                for (int i = 0; i < 4; ++i)
                    at(x, y)[i] =
                        static_cast<std::uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        }
    }
};

// A fixed hash of integer coordinates, 0..1.
float hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffffu) / 16777215.0f;
}

// Smooth value noise that tiles with the given period.
float valueNoise(float x, float y, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto h = [&](int i, int j) {
        return hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * sx;
    const float b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float fractal(float u, float v, int octaves, int seed) {
    float sum = 0, amplitude = 0.5f;
    int period = 4;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(u * period, v * period, period, seed + o);
        amplitude *= 0.5f;
        period *= 2;
    }
    return sum;
}

class Font {
public:
    bool load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), {});
        if (data_.empty())
            return false;
        return stbtt_InitFont(&info_, reinterpret_cast<const unsigned char*>(data_.data()), 0) != 0;
    }
    // Draws text centred at (cx, baseline) in a colour, blending by coverage.
    void draw(Image& image, const std::string& text, float pixelHeight, float cx, float baseline,
              std::array<float, 3> colour) {
        const float scale = stbtt_ScaleForPixelHeight(&info_, pixelHeight);
        float width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
            width += advance * scale;
            if (i + 1 < text.size())
                width += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
        }
        float pen = cx - width / 2;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int w = 0, h = 0, xoff = 0, yoff = 0;
            unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(
                &info_, scale, scale, pen - std::floor(pen), 0, text[i], &w, &h, &xoff, &yoff);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int px = static_cast<int>(std::floor(pen)) + xoff + x;
                    const int py = static_cast<int>(baseline) + yoff + y;
                    if (px < 0 || py < 0 || px >= image.width || py >= image.height)
                        continue;
                    const float a = bitmap[y * w + x] / 255.0f;
                    std::uint8_t* p = image.at(px, py);
                    for (int c = 0; c < 3; ++c)
                        p[c] =
                            static_cast<std::uint8_t>(p[c] * (1 - a) + colour[c] * 255 * a + 0.5f);
                }
            }
            stbtt_FreeBitmap(bitmap, nullptr);
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
            pen += advance * scale;
            if (i + 1 < text.size())
                pen += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
        }
    }

private:
    std::vector<char> data_;
    stbtt_fontinfo info_{};
};

bool writeJpg(const fs::path& path, const Image& image) {
    // RGB only; quality fixed, so the bytes repeat.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width * image.height * 3));
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<long>(i),
                   image.rgba.begin() + static_cast<long>(i) + 3);
    return stbi_write_jpg(path.c_str(), image.width, image.height, 3, rgb.data(), 92) != 0;
}

bool writePng(const fs::path& path, const Image& image) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                          image.width * 4) != 0;
}

Image solid(int size, std::array<float, 4> colour) {
    Image image(size, size);
    image.fill([&](float, float, int, int) { return colour; });
    return image;
}

} // namespace

int main(int argc, char** argv) {
    fs::path out = "media/textures";
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--out")
            out = argv[i + 1];
        else if (option == "--font")
            fontPath = argv[i + 1];
        else {
            std::fprintf(stderr, "make_images: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    Font font;
    if (!font.load(fontPath)) {
        std::fprintf(stderr, "make_images: cannot read the font %s\n", fontPath.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    bool ok = true;

    // The loading screen: deep blue-black with a faint glow and the title.
    Image load(1024, 576);
    load.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float dx = u - 0.5f, dy = (v - 0.45f) * 0.6f;
        const float glow = std::exp(-(dx * dx + dy * dy) * 9.0f);
        const float n = fractal(u * 2, v * 2, 4, 11) * 0.05f;
        return {0.02f + 0.10f * glow + n, 0.03f + 0.12f * glow + n, 0.06f + 0.22f * glow + n, 1};
    });
    font.draw(load, "Morrowlight", 96, 512, 280, {0.85f, 0.9f, 1.0f});
    font.draw(load, "Schattenlauf", 48, 512, 350, {0.55f, 0.65f, 0.85f});
    font.draw(load, "loading ...", 20, 512, 520, {0.4f, 0.45f, 0.55f});
    ok &= writeJpg(out / "loadScreen.jpg", load);

    // The end screen: the same palette, brighter, with the closing words.
    Image end(1024, 576);
    end.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float n = fractal(u * 3, v * 3, 5, 23);
        return {0.75f + 0.2f * n, 0.78f + 0.2f * n, 0.82f + 0.15f * n, 1};
    });
    font.draw(end, "Schattenlauf", 88, 512, 300, {0.08f, 0.09f, 0.14f});
    font.draw(end, "Morrowlight 2026", 26, 512, 370, {0.2f, 0.22f, 0.3f});
    ok &= writeJpg(out / "endScreen.jpg", end);

    // The title as a height image: white letters on black, softly rounded.
    Image title(1024, 256);
    title.fill([](float, float, int, int) -> std::array<float, 4> { return {0, 0, 0, 1}; });
    font.draw(title, "Schattenlauf", 150, 512, 180, {1, 1, 1});
    ok &= writePng(out / "schattenlauf.png", title);

    // Dark tiling noise.
    Image noise(512, 512);
    noise.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float n = fractal(u, v, 6, 5) * 0.35f;
        return {n, n, n, 1};
    });
    ok &= writeJpg(out / "noisedark512x512.jpg", noise);

    // A soft round spot, transparent outside.
    Image circle(256, 256);
    circle.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
        const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
        return {1, 1, 1, a * a * (3 - 2 * a)};
    });
    ok &= writePng(out / "circle256x256.png", circle);

    // Darkening towards the edges (white in the middle), with grain.
    Image darkening(512, 512);
    darkening.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float d = 1.0f - std::clamp((dx * dx + dy * dy) * 2.2f, 0.0f, 1.0f);
        const float g = d * (0.9f + 0.1f * fractal(u * 4, v * 4, 4, 31));
        return {g, g, g, 1};
    });
    ok &= writeJpg(out / "screenDarkening.jpg", darkening);

    ok &= writeJpg(out / "noNormalMap.jpg", solid(64, {0.5f, 0.5f, 1.0f, 1}));
    ok &= writeJpg(out / "white.jpg", solid(64, {1, 1, 1, 1}));
    ok &= writeJpg(out / "darkGrey.jpg", solid(64, {0.2f, 0.2f, 0.2f, 1}));
    ok &= writeJpg(out / "red.jpg", solid(64, {0.8f, 0.08f, 0.06f, 1}));

    if (!ok) {
        std::fprintf(stderr, "make_images: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}

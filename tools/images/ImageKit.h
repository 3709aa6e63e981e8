#pragma once

// Small image helpers shared by the content tools: an RGBA image, fixed
// (seeded, hashed) noise, text from a TrueType font and JPEG/PNG writers.
// Nothing here reads the clock or a random source, so every tool that uses
// it writes the same bytes on every run.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace imagekit {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w * h * 4), 0) {}
    std::uint8_t* at(int x, int y) { return &rgba[static_cast<std::size_t>((y * width + x) * 4)]; }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
    // Sets every pixel from f(u, v, x, y), u and v at pixel centres in 0..1.
    void fill(const std::function<std::array<float, 4>(float u, float v, int x, int y)>& f);
    // Blends a colour into one pixel with coverage a (0..1); outside is ignored.
    void blend(int x, int y, std::array<float, 3> colour, float a);
};

// A fixed hash of integer coordinates, 0..1.
float hash(int x, int y, int seed);
// Smooth value noise that tiles with the given period.
float valueNoise(float x, float y, int period, int seed);
// Octaves of value noise over a unit square that tiles, about 0..1.
float fractal(float u, float v, int octaves, int seed);

// A tangent-space normal map (RGB = n × ½ + ½, z up) from a tiling height
// function over 0..1, by central differences; `strength` scales the slopes.
Image normalMapFromHeight(int size, const std::function<float(float u, float v)>& height,
                          float strength);

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool load(const std::string& path);
    // Width in pixels of the text at the given pixel height.
    float measure(const std::string& text, float pixelHeight) const;
    // Draws text centred at (cx, baseline), blending by coverage.
    void draw(Image& image, const std::string& text, float pixelHeight, float cx, float baseline,
              std::array<float, 3> colour) const;
    // Draws text starting at x.
    void drawLeft(Image& image, const std::string& text, float pixelHeight, float x, float baseline,
                  std::array<float, 3> colour) const;

private:
    std::vector<char> data_;
    stbtt_fontinfo* info_;
};

inline const char* defaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

bool writeJpg(const std::filesystem::path& path, const Image& image);
bool writePng(const std::filesystem::path& path, const Image& image);
// Reads a PNG or JPEG as RGBA; an empty image (width 0) when it cannot.
Image readImage(const std::filesystem::path& path);

} // namespace imagekit

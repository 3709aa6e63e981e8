// Writes every fixed image the program loads into a media folder:
//   make_images [--out media/textures] [--font FILE.ttf]
// The same bytes on every run (no clock, no randomness outside a fixed hash).
#include "ImageKit.h"
#include "SceneTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace imagekit;

namespace {

Image solid(int size, std::array<float, 4> colour) {
    Image image(size, size);
    image.fill([&](float, float, int, int) { return colour; });
    return image;
}

} // namespace

int main(int argc, char** argv) {
    fs::path out = "media/textures";
    std::string fontPath = defaultFontPath();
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

    // Dark tiling noise: the height maps' base (white is high). It lies in
    // the upper half of the range (about 0.4 to 0.6), so that the floor
    // stands well above the bottom a dent is pressed down to; at 0.07 to
    // 0.3 a dent had almost nothing to press and the floor lay deep (dark).
    Image noise(512, 512);
    noise.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float n = 0.33f + fractal(u, v, 6, 5) * 0.35f;
        return {n, n, n, 1};
    });
    ok &= writeJpg(out / "noisedark512x512.jpg", noise);

    // A soft black spot, transparent outside: blended over a height map it
    // presses a dent into it.
    Image circle(256, 256);
    circle.fill([](float u, float v, int, int) -> std::array<float, 4> {
        const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
        const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
        return {0, 0, 0, a * a * (3 - 2 * a)};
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

    ok &= writeSceneTextures(out);

    if (!ok) {
        std::fprintf(stderr, "make_images: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}

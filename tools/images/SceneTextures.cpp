/*
 * Computes the scene's surface textures from noise, cell and tile patterns and writes them as 512
 * × 512 JPEG files. Small pattern functions return a height or mask for a point (u, v), and a
 * lambda per image turns these into a colour. Where an image has a matching normal or height map,
 * both rest on the same pattern with equal counts and seeds, so changing them in one place pulls
 * colour and relief apart. With fixed seeds, the pixels are the same on each run.
 */
#include "SceneTextures.h"

#include "ImageKit.h"

#include <algorithm>
#include <cmath>

using namespace imagekit;

namespace {

constexpr int size = 512;

using Colour = std::array<float, 3>;

// t isn't clamped: values outside 0..1 extrapolate past a or b, and Image::fill limits the result
// when it stores it.
Colour mix(Colour a, Colour b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Image colourImage(const std::function<Colour(float u, float v)>& f) {
    Image image(size, size);
    image.fill([&](float u, float v, int, int) -> std::array<float, 4> {
        const Colour c = f(u, v);
        return {c[0], c[1], c[2], 1};
    });
    return image;
}

Image greyImage(const std::function<float(float u, float v)>& f) {
    return colourImage([&](float u, float v) {
        const float g = f(u, v);
        return Colour{g, g, g};
    });
}

// Distance from (u, v) to the nearest and second-nearest of n × n jittered
// cell points, tiling; gives cobbles and cells.
struct Cells {
    // Distances in cell widths, not in u and v; id is the number of the nearest point's cell, from
    // 0 to n * n - 1.
    float nearest, second;
    int id;
};
Cells cells(float u, float v, int n, int seed) {
    const float x = u * n, y = v * n;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    // The point in the sample's own cell is less than 1.5 away, so both starting values of 10 are
    // replaced during the search.
    Cells r{10, 10, 0};
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            // Only the hash input is wrapped; the position below keeps the unwrapped cell. With n
            // = 8, the left neighbour of column 0 takes the jitter of column 7 but lies at -0.85
            // to -0.15, so distances hold across the edge.
            const int gx = ((cx + i) % n + n) % n, gy = ((cy + j) % n + n) % n;
            // The jitter stays within 0.15 to 0.85 of the cell, which keeps points of adjacent
            // cells at least 0.3 apart.
            const float px = cx + i + 0.15f + 0.7f * hash(gx, gy, seed);
            const float py = cy + j + 0.15f + 0.7f * hash(gx, gy, seed + 1);
            const float d = std::hypot(x - px, y - py);
            if (d < r.nearest) {
                // The old nearest must move down before it is overwritten, or the runner-up would
                // be lost.
                r.second = r.nearest;
                r.nearest = d;
                r.id = gy * n + gx;
            } else if (d < r.second) {
                r.second = d;
            }
        }
    }
    return r;
}

// Square tiles with rounded grout between them: 1 on a tile, 0 in a joint.
float tiles(float u, float v, int n, float joint) {
    const float fx = u * n - std::floor(u * n), fy = v * n - std::floor(v * n);
    // Distance to the closest tile edge as a share of the tile width, at most 0.5. With n = 4 and
    // joint = 0.04, u = 0.005 gives fx = 0.02 and, away from the other edges, a result of 0.5.
    const float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
    return std::clamp(edge / joint, 0.0f, 1.0f);
}

// Bricks: rows of `rows`, `columns` per row, every other row shifted half.
float bricks(float u, float v, int columns, int rows, float joint) {
    const float y = v * rows;
    const int row = static_cast<int>(std::floor(y));
    // The half shift still tiles sideways because whole bricks fit across; to tile vertically, the
    // number of rows must be even.
    const float x = u * columns + (row % 2) * 0.5f;
    const float fx = x - std::floor(x), fy = y - row;
    // The sideways distance is rescaled before it is compared with the vertical one. For 8 columns
    // and 4 rows the factor is 4 / 8 * 2 = 1, so the joint takes the same share of a brick's width
    // and height.
    const float edge = std::min(std::min(fx, 1 - fx) * rows / columns * 2.0f, std::min(fy, 1 - fy));
    return std::clamp(edge / joint, 0.0f, 1.0f);
}

float stoneHeight(float u, float v) {
    const Cells c = cells(u, v, 8, 71);
    // On the border between two cells both distances are equal and the rim is 0; it reaches 1 once
    // they differ by 0.25. The square root then steepens the flank: 0.25 becomes 0.5.
    const float rim = std::clamp((c.second - c.nearest) * 4.0f, 0.0f, 1.0f);
    return std::sqrt(rim) * (0.8f + 0.2f * fractal(u, v, 4, 73));
}

float veinHeight(float u, float v) {
    // Ridges where the noise crosses its middle: branching vessels.
    const float n = fractal(u, v, 5, 91);
    // The ridge is 1 at a noise value of 0.5 and falls to 0 at 1/12 to either side.
    const float ridge = 1.0f - std::min(1.0f, std::abs(n - 0.5f) * 12.0f);
    return 0.6f * ridge + 0.4f * fractal(u * 2, v * 2, 4, 97);
}

float wallHeight(float u, float v) {
    // The brick mask multiplies the grain, so the joints stay at height 0 whatever the noise is.
    return bricks(u, v, 8, 4, 0.04f) * (0.85f + 0.15f * fractal(u, v, 5, 41));
}

} // namespace

bool writeSceneTextures(const std::filesystem::path& out) {
    // Results are gathered with &=, which doesn't short-circuit, so a failed write doesn't stop
    // the later images.
    bool ok = true;

    // Slate tiles: the floors under the spheres, the octopi and the cubes.
    ok &= writeJpg(
        out / "floorSlate.jpg", colourImage([](float u, float v) {
            const float t = tiles(u, v, 4, 0.04f);
            // Numbers the tiles 0 to 15 so that each gets one brightness between 0.8 and 1.1: u =
            // 0.3, v = 0.6 is tile 1 + 4 * 2 = 9. The factor 4 must match the count given to
            // tiles().
            const int id = static_cast<int>(u * 4) + 4 * static_cast<int>(v * 4);
            const float tint = 0.8f + 0.3f * hash(id, 0, 3);
            const float n = fractal(u, v, 6, 5);
            const Colour stone = mix(Colour{0.20f, 0.22f, 0.26f}, Colour{0.42f, 0.44f, 0.48f}, n);
            const Colour c{stone[0] * tint, stone[1] * tint, stone[2] * tint};
            // The joint colour is mixed in after the tint, so it is the same around every tile.
            return mix(Colour{0.06f, 0.06f, 0.07f}, c, t);
        }));

    // The parallax floor: dark polished stone; its relief is drawn at run time.
    ok &= writeJpg(out / "parallaxFloor.jpg", colourImage([](float u, float v) {
                       const float n = fractal(u, v, 6, 13);
                       // Thin light lines where the noise passes 0.5, gone at a distance of 0.05.
                       // The 0.6 below keeps some of the dark stone visible even at their centre.
                       const float vein = 1.0f - std::min(1.0f, std::abs(n - 0.5f) * 20.0f);
                       return mix(mix(Colour{0.05f, 0.07f, 0.12f}, Colour{0.16f, 0.2f, 0.3f}, n),
                                  Colour{0.55f, 0.6f, 0.7f}, vein * 0.6f);
                   }));
    // Doubling u and v repeats the noise twice across the image; a whole factor keeps the edges
    // matching.
    ok &= writeJpg(out / "parallaxFloorNormal.jpg",
                   normalMapFromHeight(
                       size, [](float u, float v) { return fractal(u * 2, v * 2, 5, 17); }, 2.0f));

    // The title wall: warm sandstone bricks.
    ok &= writeJpg(
        out / "parallaxWall.jpg", colourImage([](float u, float v) {
            // Same brick arguments as wallHeight, so the dark joints fall into the grooves of the
            // normal map.
            const float b = bricks(u, v, 8, 4, 0.04f);
            const float n = fractal(u, v, 6, 43);
            const Colour sand = mix(Colour{0.55f, 0.42f, 0.3f}, Colour{0.8f, 0.68f, 0.5f}, n);
            return mix(Colour{0.2f, 0.16f, 0.12f}, sand, b);
        }));
    ok &= writeJpg(out / "parallaxWallNormal.jpg", normalMapFromHeight(size, wallHeight, 6.0f));

    // Cobbles with a height map for the relief.
    ok &= writeJpg(
        out / "stone.jpg", colourImage([](float u, float v) {
            // Same count and seed as in stoneHeight, so a change of tint falls on the gap between
            // two cobbles.
            const Cells c = cells(u, v, 8, 71);
            const float tint = 0.75f + 0.35f * hash(c.id, 1, 7);
            const float h = stoneHeight(u, v);
            // The height also picks the colour, which darkens the gaps as if they were shaded.
            const Colour base = mix(Colour{0.3f, 0.27f, 0.24f}, Colour{0.6f, 0.55f, 0.5f}, h);
            return Colour{base[0] * tint, base[1] * tint, base[2] * tint};
        }));
    ok &= writeJpg(out / "stoneNormal.jpg", normalMapFromHeight(size, stoneHeight, 5.0f));
    ok &= writeJpg(out / "stoneHeight.jpg", greyImage(stoneHeight));

    // The vein wall: pink tissue with darker vessels.
    ok &= writeJpg(
        out / "vein.jpg", colourImage([](float u, float v) {
            const float h = veinHeight(u, v);
            // Height is inverted: a ridge with h = 1 takes 0.2 of the way to the light pink, low
            // tissue with h = 0 all of it. The raised vessels are thus the dark ones.
            return mix(Colour{0.45f, 0.08f, 0.1f}, Colour{0.9f, 0.45f, 0.45f}, 1.0f - h * 0.8f);
        }));
    ok &= writeJpg(out / "veinNormal.jpg", normalMapFromHeight(size, veinHeight, 4.0f));

    // Blood cells and octopus skin.
    ok &= writeJpg(out / "bloodCell.jpg", colourImage([](float u, float v) {
                       const float n = fractal(u, v, 4, 111);
                       return mix(Colour{0.55f, 0.02f, 0.04f}, Colour{0.95f, 0.2f, 0.15f}, n);
                   }));
    ok &= writeJpg(out / "octopusSkin.jpg", colourImage([](float u, float v) {
                       const Cells c = cells(u, v, 12, 131);
                       // A spot fades from 1 at the cell point to 0 a third of a cell away;
                       // squaring it below softens the rim, so 0.7 becomes 0.49.
                       const float spot = std::clamp(1.0f - c.nearest * 3.0f, 0.0f, 1.0f);
                       const float n = fractal(u, v, 5, 137);
                       return mix(mix(Colour{0.55f, 0.2f, 0.5f}, Colour{0.85f, 0.4f, 0.35f}, n),
                                  Colour{0.98f, 0.8f, 0.45f}, spot * spot);
                   }));

    // Sand ripples under the flow (the fluid's ink replaces it while it runs).
    ok &= writeJpg(out / "flowFloor.jpg", colourImage([](float u, float v) {
                       // 6.2831853 is a full turn, so v * 24 makes 24 ripples, and a whole number
                       // lets them meet at top and bottom. The noise shifts the phase by up to
                       // about 2.8 ripples, which bends the lines.
                       const float w = 0.5f + 0.5f * std::sin((v * 24 + fractal(u, v, 4, 151) * 3) *
                                                              6.2831853f);
                       return mix(Colour{0.5f, 0.45f, 0.35f}, Colour{0.75f, 0.7f, 0.58f}, w);
                   }));

    // Metal plates under the cubes.
    ok &= writeJpg(
        out / "metalPlates.jpg", colourImage([](float u, float v) {
            const float t = tiles(u, v, 2, 0.015f);
            const float n = fractal(u, v, 6, 171);
            // Position within one plate; the factor 2 has to match the count given to tiles().
            const float fx = u * 2 - std::floor(u * 2), fy = v * 2 - std::floor(v * 2);
            float rivet = 0;
            for (float cx : {0.06f, 0.94f})
                for (float cy : {0.06f, 0.94f})
                    rivet = std::max(rivet, 1.0f - std::hypot(fx - cx, fy - cy) * 40.0f);
            const Colour plate = mix(Colour{0.3f, 0.32f, 0.34f}, Colour{0.5f, 0.52f, 0.55f}, n);
            return mix(mix(Colour{0.1f, 0.1f, 0.1f}, plate, t), Colour{0.75f, 0.75f, 0.78f},
                       std::max(rivet, 0.0f));
        }));

    // Pale concrete for the end.
    ok &= writeJpg(out / "endFloor.jpg", colourImage([](float u, float v) {
                       const float n = fractal(u, v, 6, 191);
                       const float t = tiles(u, v, 2, 0.01f);
                       // The inner mix gives the concrete its grain; the outer one lays the joints
                       // over it, so they stay free of noise.
                       return mix(Colour{0.35f, 0.35f, 0.38f},
                                  mix(Colour{0.6f, 0.62f, 0.66f}, Colour{0.8f, 0.8f, 0.82f}, n), t);
                   }));

    // The sky: deep blue at the top, a teal glow at the horizon, thin clouds
    // (v runs from the top of the sphere to its bottom).
    ok &= writeJpg(out / "sky.jpg", colourImage([](float u, float v) {
                       // 0 at the horizon, 1 at both the top and the bottom, so the sky is
                       // mirrored below. The square root in the gradient lets the glow fade fast:
                       // at h = 0.25 it is already half gone.
                       const float h = std::abs(v - 0.5f) * 2.0f;
                       const Colour gradient = mix(Colour{0.25f, 0.45f, 0.55f},
                                                   Colour{0.02f, 0.04f, 0.12f}, std::sqrt(h));
                       // Clouds begin where the noise exceeds 0.45. Tripling v alone squeezes them
                       // into flat streaks, and the factor 1 - h below thins them out away from
                       // the horizon.
                       const float cloud =
                           std::clamp((fractal(u, v * 3, 6, 211) - 0.45f) * 3.0f, 0.0f, 1.0f);
                       return mix(gradient, Colour{0.6f, 0.65f, 0.75f}, cloud * (1 - h) * 0.6f);
                   }));

    // The swarm: pale glowing cyan with a bright band.
    ok &= writeJpg(out / "swarm.jpg", colourImage([](float u, float v) {
                       // Bell curve around v = 0.5: 1 in the middle and about 0.37 at a distance
                       // of 1/6.
                       const float band = std::exp(-std::pow((v - 0.5f) * 6.0f, 2.0f));
                       return mix(Colour{0.2f, 0.6f, 0.75f}, Colour{0.9f, 1.0f, 1.0f},
                                  band * (0.8f + 0.2f * fractal(u, v, 3, 231)));
                   }));

    // Equaliser bars: green at the foot, yellow, red at the top.
    ok &= writeJpg(out / "equaliser.jpg", colourImage([](float, float v) {
                       // v grows downwards in the image, so t is the height above the foot.
                       const float t = 1.0f - v;
                       // Cuts the bar into 16 segments; the last 15 percent of each is dimmed to
                       // 0.3 as a dividing line.
                       const float segment = std::fmod(v * 16, 1.0f) < 0.85f ? 1.0f : 0.3f;
                       // Two ramps that meet in yellow at t = 0.6, so no step shows there. Each is
                       // rescaled to 0..1: t = 0.3 is halfway from green to yellow, t = 0.8
                       // halfway from yellow to red.
                       const Colour c =
                           t < 0.6f
                               ? mix(Colour{0.1f, 0.8f, 0.2f}, Colour{0.9f, 0.9f, 0.1f}, t / 0.6f)
                               : mix(Colour{0.9f, 0.9f, 0.1f}, Colour{0.95f, 0.15f, 0.1f},
                                     (t - 0.6f) / 0.4f);
                       return Colour{c[0] * segment, c[1] * segment, c[2] * segment};
                   }));
    return ok;
}

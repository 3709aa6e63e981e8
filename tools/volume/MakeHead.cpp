// Writes the demo's head volume ("head.dat": three little-endian 16-bit
// sizes, then 16-bit samples, x fastest, 4095 = full density) and its
// transfer function image. The head is modelled from signed distance
// functions: skin and soft tissue, a skull with eye sockets, cheek bones,
// jaw and teeth, a folded brain with ventricles, eyes, nasal cavity and
// sinuses, neck with spine and airway. Same bytes on every run.
#include "ImageKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct V {
    float x, y, z;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float length(V a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Signed distance (approximate) to an ellipsoid with centre c and radii r.
float ellipsoid(V p, V c, V r) {
    const V q = p - c;
    const float k0 = length({q.x / r.x, q.y / r.y, q.z / r.z});
    const float k1 = length({q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)});
    return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(r.x, std::min(r.y, r.z));
}
// Signed distance (approximate) to an ellipse in a horizontal plane.
float ellipse(float x, float z, float cx, float cz, float rx, float rz) {
    const float qx = (x - cx) / rx, qz = (z - cz) / rz;
    const float k0 = std::hypot(qx, qz);
    const float k1 = std::hypot(qx / rx, qz / rz);
    return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(rx, rz);
}
float sphere(V p, V c, float r) {
    return length(p - c) - r;
}
// A vertical cylinder at (x, z) from y0 to y1.
float cylinderY(V p, float x, float z, float r, float y0, float y1) {
    const float radial = std::hypot(p.x - x, p.z - z) - r;
    const float along = std::max(y0 - p.y, p.y - y1);
    const float outside = std::hypot(std::max(radial, 0.0f), std::max(along, 0.0f));
    return outside + std::min(std::max(radial, along), 0.0f);
}
float smin(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}
float shell(float d, float thickness) {
    return std::fabs(d) - 0.5f * thickness;
}
float intersect(float a, float b) {
    return std::max(a, b);
}
float subtract(float a, float b) {
    return std::max(a, -b);
}
// Mirrors x so that paired features need one definition.
V mirrored(V p) {
    return {std::fabs(p.x), p.y, p.z};
}

// Fixed smooth noise for tissue texture and the brain's folds.
float hash3(int x, int y, int z) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}
float noise3(V p) {
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    auto fade = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = fade(p.x - fx), ty = fade(p.y - fy), tz = fade(p.z - fz);
    float result = 0.0f;
    for (int c = 0; c < 8; ++c) {
        const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        const float w = (dx ? tx : 1.0f - tx) * (dy ? ty : 1.0f - ty) * (dz ? tz : 1.0f - tz);
        result += w * hash3(ix + dx, iy + dy, iz + dz);
    }
    return result;
}

// Densities (0 ... 1) of the tissues.
constexpr float skinDensity = 0.36f;
constexpr float tissueDensity = 0.30f;
constexpr float greyMatter = 0.47f;
constexpr float whiteMatter = 0.42f;
constexpr float fluidDensity = 0.22f;
constexpr float eyeDensity = 0.27f;
constexpr float boneDensity = 0.88f;
constexpr float toothDensity = 1.0f;

// Head space is the node's local space: y up, the face looking towards -z
// (at a camera looking along +z). Units: the volume's edge is 1.
float skinSurface(V p) {
    const V m = mirrored(p);
    float d = ellipsoid(p, {0, 0.10f, 0.03f}, {0.29f, 0.30f, 0.35f});                   // cranium
    d = smin(d, ellipsoid(p, {0, -0.10f, -0.07f}, {0.23f, 0.27f, 0.27f}), 0.05f);       // face
    d = smin(d, ellipsoid(p, {0, -0.29f, -0.19f}, {0.09f, 0.06f, 0.08f}), 0.05f);       // chin
    d = smin(d, cylinderY(p, 0.0f, 0.05f, 0.14f, -0.6f, -0.12f), 0.08f);                // neck
    d = smin(d, ellipsoid(p, {0, 0.06f, -0.28f}, {0.20f, 0.045f, 0.07f}), 0.04f);       // brow
    d = smin(d, ellipsoid(p, {0, -0.07f, -0.33f}, {0.04f, 0.10f, 0.07f}), 0.025f);      // nose
    d = smin(d, sphere(p, {0, -0.14f, -0.37f}, 0.042f), 0.03f);                         // nose tip
    d = smin(d, ellipsoid(m, {0.035f, -0.15f, -0.34f}, {0.03f, 0.025f, 0.03f}), 0.02f); // nostrils
    d = smin(d, ellipsoid(p, {0, -0.225f, -0.31f}, {0.085f, 0.035f, 0.045f}), 0.02f);   // lips
    d = smin(d, ellipsoid(m, {0.15f, -0.07f, -0.24f}, {0.07f, 0.05f, 0.07f}), 0.04f);   // cheeks
    // Ears: a rim with a hollow bowl facing outwards and a little forwards.
    float ear = ellipsoid(m, {0.285f, -0.02f, 0.06f}, {0.035f, 0.09f, 0.055f});
    ear = subtract(ear, ellipsoid(m, {0.315f, -0.03f, 0.055f}, {0.02f, 0.06f, 0.035f}));
    d = smin(d, ear, 0.015f);
    // Eye lids sit a little back from the brow and the cheeks; the mouth is a slit.
    d = subtract(d, ellipsoid(m, {0.10f, 0.0f, -0.345f}, {0.045f, 0.022f, 0.03f}));
    d = subtract(d, ellipsoid(p, {0, -0.225f, -0.355f}, {0.06f, 0.004f, 0.03f}));
    return d;
}

float craniumInner(V p) {
    return ellipsoid(p, {0, 0.10f, 0.03f}, {0.26f, 0.27f, 0.32f});
}

float boneSurface(V p) {
    const V m = mirrored(p);
    float skull = shell(craniumInner(p) - 0.0175f, 0.035f);
    // The skull's base closes the brain case above the neck.
    skull = std::min(skull, ellipsoid(p, {0, -0.07f, 0.06f}, {0.2f, 0.018f, 0.2f}));
    // Upper jaw and the face's front plate.
    float face = shell(ellipsoid(p, {0, -0.10f, -0.15f}, {0.16f, 0.11f, 0.15f}), 0.022f);
    face = intersect(face, p.z + 0.17f);
    float cheekBones = ellipsoid(m, {0.165f, -0.04f, -0.17f}, {0.06f, 0.03f, 0.09f});
    // Lower jaw: a U-shaped band round the mouth, lowest at the chin, rising
    // to the joints in front of the ears.
    const float band = std::fabs(ellipse(p.x, p.z, 0.0f, -0.06f, 0.17f, 0.22f)) - 0.014f;
    const float rise = std::clamp((p.z + 0.25f) / 0.33f, 0.0f, 1.0f);
    const float low = -0.33f + 0.12f * rise;
    const float high = p.z > -0.02f ? -0.06f : -0.23f;
    float jaw = intersect(band, std::max(low - p.y, p.y - high));
    jaw = intersect(jaw, p.z - 0.07f);
    float nasalBridge = ellipsoid(p, {0, -0.02f, -0.30f}, {0.025f, 0.05f, 0.03f});
    float d = std::min(std::min(skull, face), std::min(cheekBones, jaw));
    d = std::min(d, nasalBridge);
    // Cervical spine: stacked vertebrae.
    const float vertebra = cylinderY(p, 0.0f, 0.08f, 0.045f, -0.6f, -0.16f);
    const float discs = 0.006f * std::cos(p.y * 2.0f * 3.14159265f / 0.055f);
    d = std::min(d, vertebra + discs);
    // Eye sockets are open; the eyes sit in them.
    d = subtract(d, sphere(m, {0.10f, 0.0f, -0.26f}, 0.068f));
    return d;
}

float teethSurface(V p) {
    float arch = shell(ellipsoid(p, {0, -0.22f, -0.14f}, {0.12f, 0.03f, 0.16f}), 0.02f);
    arch = intersect(arch, p.z + 0.17f);
    // Upper and lower row with a gap between.
    arch = subtract(arch, ellipsoid(p, {0, -0.22f, -0.25f}, {0.2f, 0.003f, 0.1f}));
    return arch;
}

float brainSurface(V p) {
    float d = ellipsoid(p, {0, 0.11f, 0.04f}, {0.225f, 0.235f, 0.285f});
    // Two hemispheres and the cerebellum below the back.
    d = subtract(d, ellipsoid(p, {0, 0.2f, 0.04f}, {0.006f, 0.2f, 0.3f}));
    d = smin(d, ellipsoid(p, {0, -0.04f, 0.18f}, {0.13f, 0.06f, 0.09f}), 0.03f);
    return d;
}

float ventricles(V p) {
    return ellipsoid(mirrored(p), {0.045f, 0.12f, 0.05f}, {0.025f, 0.045f, 0.12f});
}

float eyes(V p) {
    return sphere(mirrored(p), {0.10f, 0.0f, -0.285f}, 0.05f);
}

float airSpaces(V p) {
    const V m = mirrored(p);
    float d = ellipsoid(p, {0, -0.1f, -0.25f}, {0.025f, 0.05f, 0.07f});            // nasal cavity
    d = std::min(d, ellipsoid(m, {0.08f, -0.09f, -0.18f}, {0.04f, 0.04f, 0.05f})); // sinuses
    d = std::min(d, ellipsoid(p, {0, 0.07f, -0.25f}, {0.05f, 0.025f, 0.025f}));    // frontal sinus
    d = std::min(d, cylinderY(p, 0.0f, -0.03f, 0.028f, -0.6f, -0.2f));             // airway
    d = std::min(d, ellipsoid(p, {0, -0.2f, -0.02f}, {0.035f, 0.02f, 0.06f}));     // throat
    return d;
}

// Share of a voxel of edge `cell` inside the surface at signed distance d.
float coverage(float d, float cell) {
    return std::clamp(0.5f - d / cell, 0.0f, 1.0f);
}
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

float density(V p, float cell) {
    const float skin = skinSurface(p);
    if (skin > cell)
        return 0.0f;
    // Soft tissue, a little denser in the outer skin, with a faint grain.
    float d = mix(tissueDensity, skinDensity, coverage(-skin - 0.012f, cell));
    d += 0.015f * (noise3({p.x * 60, p.y * 60, p.z * 60}) - 0.5f);
    // Brain: grey matter outside, white inside, folded by noise.
    const float folds = 0.012f * (noise3({p.x * 28, p.y * 28, p.z * 28}) - 0.5f);
    const float brain = brainSurface(p) + folds;
    const float matter = mix(greyMatter, whiteMatter, coverage(brain + 0.03f, cell));
    d = mix(d, matter, coverage(brain, cell));
    d = mix(d, fluidDensity, coverage(ventricles(p), cell));
    d = mix(d, boneDensity, coverage(boneSurface(p), cell));
    d = mix(d, toothDensity, coverage(teethSurface(p), cell));
    d = mix(d, eyeDensity, coverage(eyes(p), cell));
    d = mix(d, 0.0f, coverage(airSpaces(p), cell));
    return d * coverage(skin, cell);
}

struct Key {
    float density;
    float r, g, b, a;
};

// Colour and opacity by density: air clear, skin a faint warm veil, brain
// pink, fluid a blue hint, bone and teeth solid ivory.
constexpr Key transferKeys[] = {
    {0.00f, 0.0f, 0.0f, 0.0f, 0.0f},     {0.12f, 0.3f, 0.4f, 0.6f, 0.0f},
    {0.20f, 0.45f, 0.6f, 0.9f, 0.03f},   {0.25f, 0.55f, 0.65f, 0.9f, 0.03f},
    {0.29f, 0.95f, 0.7f, 0.58f, 0.05f},  {0.34f, 1.0f, 0.76f, 0.64f, 0.3f},
    {0.38f, 1.0f, 0.78f, 0.66f, 0.3f},   {0.41f, 0.92f, 0.62f, 0.62f, 0.18f},
    {0.49f, 0.86f, 0.52f, 0.55f, 0.24f}, {0.62f, 0.9f, 0.72f, 0.6f, 0.35f},
    {0.78f, 0.96f, 0.92f, 0.82f, 0.95f}, {1.00f, 1.0f, 0.98f, 0.92f, 1.0f},
};

imagekit::Image transferFunction() {
    imagekit::Image image(256, 1);
    for (int x = 0; x < 256; ++x) {
        const float t = static_cast<float>(x) / 255.0f;
        std::size_t k = 1;
        while (k + 1 < std::size(transferKeys) && transferKeys[k].density < t)
            ++k;
        const Key& a = transferKeys[k - 1];
        const Key& b = transferKeys[k];
        const float f = std::clamp((t - a.density) / (b.density - a.density), 0.0f, 1.0f);
        const float rgba[4] = {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f),
                               mix(a.a, b.a, f)};
        for (int c = 0; c < 4; ++c)
            image.at(x, 0)[c] = static_cast<std::uint8_t>(std::lround(rgba[c] * 255.0f));
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    std::string volumePath, transferPath;
    int size = 128;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--volume")
            volumePath = argv[i + 1];
        else if (option == "--transfer")
            transferPath = argv[i + 1];
        else if (option == "--size")
            size = std::atoi(argv[i + 1]);
    }
    if (volumePath.empty() || transferPath.empty() || size < 2 || size > 512) {
        std::fprintf(stderr,
                     "usage: make_head --volume FILE --transfer FILE.png [--size N (2..512)]\n");
        return 2;
    }
    // Voxel (x, y, z) of the file lies at head-space (0.5 - x, 0.5 - z, 0.5 - y)
    // (voxel centres, in units of the volume's edge): how the proxy box's texture
    // coordinates place it: u runs against x, v against z and w against y.
    const float cell = 1.0f / static_cast<float>(size);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(6 + 2 * static_cast<std::size_t>(size) * size * size);
    for (int i = 0; i < 3; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(size & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(size >> 8));
    }
    for (int z = 0; z < size; ++z) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                auto centre = [&](int i) { return 0.5f - (static_cast<float>(i) + 0.5f) * cell; };
                const V p{centre(x), centre(z), centre(y)};
                const float d = std::clamp(density(p, cell), 0.0f, 1.0f);
                const auto sample = static_cast<std::uint16_t>(std::lround(d * 4095.0f));
                bytes.push_back(static_cast<std::uint8_t>(sample & 0xff));
                bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
            }
        }
    }
    std::ofstream out(volumePath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_head: cannot write %s\n", volumePath.c_str());
        return 1;
    }
    if (!imagekit::writePng(transferPath, transferFunction())) {
        std::fprintf(stderr, "make_head: cannot write %s\n", transferPath.c_str());
        return 1;
    }
    return 0;
}

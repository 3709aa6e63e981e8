/*
 * Draws a scene as a map seen from above and saves it as a PNG, with x to the right and z up the
 * picture. Mesh points are first brought into world space; together with the path points they set
 * the bounds, which must be known before the canvas can be sized. The layers then go on in order:
 * grid, tinted polygons, paths, and finally names and camera marks, so later ones lie over earlier
 * ones. The world points are kept per model and used again for the polygons, whose indices refer
 * to them.
 */
#include "PlanPicture.h"

#include "Geometry.h"
#include "ImageKit.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace imagekit;

namespace {

using V3 = std::array<double, 3>;

// Climbs from the model to its root, applying scale, rotation and translation at each node in that
// order. A negative parent index ends the climb, so the parent links must not form a loop.
V3 toWorld(const FbxSceneData& scene, int model, V3 p) {
    for (int m = model; m >= 0; m = scene.models[static_cast<std::size_t>(m)].parent) {
        const FbxModelData& node = scene.models[static_cast<std::size_t>(m)];
        p = rotatePoint({p[0] * node.scaling[0], p[1] * node.scaling[1], p[2] * node.scaling[2]},
                        node.rotation);
        p = {p[0] + node.translation[0], p[1] + node.translation[1], p[2] + node.translation[2]};
    }
    return p;
}

// A model without a parent is its own group.
int topGroup(const FbxSceneData& scene, int model) {
    while (scene.models[static_cast<std::size_t>(model)].parent >= 0)
        model = scene.models[static_cast<std::size_t>(model)].parent;
    return model;
}

bool skipped(const std::string& name, const std::vector<std::string>& skip) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: the entry "Sky" also skips "SkyDome".
    return std::any_of(skip.begin(), skip.end(),
                       [&](const std::string& s) { return name.rfind(s, 0) == 0; });
}

// The image together with its mapping from world units to pixels; minX and maxZ are the world
// position of the top left corner.
struct Canvas {
    Image image;
    double minX, maxZ, scale;
    float px(double x) const { return static_cast<float>((x - minX) * scale); }
    // z is turned round because pixel rows count downwards: with maxZ = 100 and scale 0.6, z = 100
    // is row 0 and z = 50 is row 30.
    float py(double z) const { return static_cast<float>((maxZ - z) * scale); }

    void triangle(const float (&x)[3], const float (&y)[3], std::array<float, 3> colour, float a) {
        // Only the part of the triangle's bounding box that lies on the picture is visited.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 =
            std::min(image.width - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 =
            std::min(image.height - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
        // Twice the area, with a sign that depends on the winding.
        const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        // Upright faces collapse to a line when seen from above. They cover nothing and would make
        // the division below blow up.
        if (std::abs(area) < 1e-6f)
            return;
        for (int j = y0; j <= y1; ++j) {
            for (int i = x0; i <= x1; ++i) {
                const float cx = i + 0.5f, cy = j + 0.5f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const int a1 = (k + 1) % 3, a2 = (k + 2) % 3;
                    // The weight of corner k, taken from the edge opposite it. Dividing by the
                    // signed area makes the weights of an inside point positive for either
                    // winding, so faces seen from behind are filled too.
                    w[k] = ((x[a2] - x[a1]) * (cy - y[a1]) - (y[a2] - y[a1]) * (cx - x[a1])) / area;
                }
                if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0)
                    image.blend(i, j, colour, a);
            }
        }
    }

    // Stamps discs along the line, two per pixel of length, so `width` is the radius of the stroke
    // rather than its full breadth. A length of 10 gives 20 steps and 21 discs.
    void line(float xa, float ya, float xb, float yb, std::array<float, 3> colour, float width) {
        const float length = std::hypot(xb - xa, yb - ya);
        // At least one step, so a line of no length still draws and t never divides by 0.
        const int steps = std::max(1, static_cast<int>(length * 2));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / steps;
            const float x = xa + (xb - xa) * t, y = ya + (yb - ya) * t;
            for (int j = static_cast<int>(y - width); j <= static_cast<int>(y + width); ++j)
                for (int i = static_cast<int>(x - width); i <= static_cast<int>(x + width); ++i)
                    if (std::hypot(i + 0.5f - x, j + 0.5f - y) <= width)
                        image.blend(i, j, colour, 1.0f);
        }
    }
};

const std::array<float, 3> palette[] = {
    {0.95f, 0.75f, 0.3f}, {0.4f, 0.8f, 0.95f},   {0.8f, 0.5f, 0.95f},
    {0.95f, 0.5f, 0.6f},  {0.95f, 0.35f, 0.35f}, {0.4f, 0.9f, 0.5f},
    {0.7f, 0.7f, 0.75f},  {0.95f, 0.95f, 0.5f},  {0.6f, 0.6f, 0.9f}};

} // namespace

bool writePlanPicture(const FbxSceneData& scene, const std::vector<PlanPath>& paths,
                      const std::vector<std::string>& skip, const std::filesystem::path& file) {
    // World footprints and the bounds of everything drawn.
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    const auto grow = [&](const V3& p) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minZ = std::min(minZ, p[2]);
        maxZ = std::max(maxZ, p[2]);
    };
    // Runs parallel to scene.models. Models that are skipped or are not meshes keep an empty
    // entry, which is how the footprint loop passes over them.
    std::vector<std::vector<V3>> world(scene.models.size());
    for (std::size_t m = 0; m < scene.models.size(); ++m) {
        const FbxModelData& model = scene.models[m];
        if (model.kind != FbxModelData::Kind::mesh || skipped(model.name, skip))
            continue;
        for (const V3& p : model.mesh.controlPoints)
            world[m].push_back(toWorld(scene, static_cast<int>(m), p));
        for (const V3& p : world[m])
            grow(p);
    }
    for (const PlanPath& path : paths)
        for (const V3& p : path.points)
            grow(p);
    // The margin is in world units, the scale in pixels per unit. A scene 1000 units wide becomes
    // (1000 + 80) * 0.6 = 648 pixels, plus the strip for names.
    const double margin = 40, scale = 0.6;
    minX -= margin, maxX += margin, minZ -= margin, maxZ += margin;
    // Room on the right for the parts' names.
    Canvas canvas{Image(static_cast<int>((maxX - minX) * scale) + 140,
                        static_cast<int>((maxZ - minZ) * scale)),
                  minX, maxZ, scale};
    // Dark blue with a faint 100-unit grid.
    canvas.image.fill([](float, float, int, int) -> std::array<float, 4> {
        return {0.08f, 0.09f, 0.13f, 1};
    });
    // Starts at the first multiple of 100 inside the bounds: minX = -240 gives -200.
    for (double x = std::ceil(minX / 100) * 100; x <= maxX; x += 100)
        canvas.line(canvas.px(x), 0, canvas.px(x), static_cast<float>(canvas.image.height),
                    {0.16f, 0.18f, 0.24f}, 0.5f);
    for (double z = std::ceil(minZ / 100) * 100; z <= maxZ; z += 100)
        canvas.line(0, canvas.py(z), static_cast<float>(canvas.image.width), canvas.py(z),
                    {0.16f, 0.18f, 0.24f}, 0.5f);

    // Footprints, tinted per part.
    std::map<int, std::array<float, 3>> colours;
    std::map<int, std::array<double, 4>> groupBounds; // min x, max x, min z, max z
    for (std::size_t m = 0; m < scene.models.size(); ++m) {
        if (world[m].empty())
            continue;
        const int group = topGroup(scene, static_cast<int>(m));
        // The right side is evaluated before colours[group] inserts its entry, so the first group
        // takes palette entry 0. With nine colours, the tenth group starts again at 0.
        if (!colours.count(group))
            colours[group] = palette[colours.size() % std::size(palette)];
        // Creates inverted bounds for a new group and leaves existing ones alone, so all meshes
        // under one root widen the same box.
        auto [it, fresh] =
            groupBounds.try_emplace(group, std::array<double, 4>{1e9, -1e9, 1e9, -1e9});
        for (const V3& p : world[m]) {
            it->second = {std::min(it->second[0], p[0]), std::max(it->second[1], p[0]),
                          std::min(it->second[2], p[2]), std::max(it->second[3], p[2])};
        }
        for (const auto& polygon : scene.models[m].mesh.polygons) {
            // Splits the polygon into a fan round its first corner: a quad becomes (0, 1, 2) and
            // (0, 2, 3). This suits convex polygons. Writing k + 1 < size avoids an unsigned wrap
            // for an empty one.
            for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
                const V3* c[3] = {&world[m][static_cast<std::size_t>(polygon[0])],
                                  &world[m][static_cast<std::size_t>(polygon[k])],
                                  &world[m][static_cast<std::size_t>(polygon[k + 1])]};
                const float x[3] = {canvas.px((*c[0])[0]), canvas.px((*c[1])[0]),
                                    canvas.px((*c[2])[0])};
                const float y[3] = {canvas.py((*c[0])[2]), canvas.py((*c[1])[2]),
                                    canvas.py((*c[2])[2])};
                canvas.triangle(x, y, colours[group], 0.12f);
            }
        }
    }
    // Steps of 40 units or more in the x-z plane are left as gaps, so path points have to be
    // sampled more closely than that to show as a joined line.
    for (const PlanPath& path : paths)
        for (std::size_t i = 1; i < path.points.size(); ++i)
            if (std::hypot(path.points[i][0] - path.points[i - 1][0],
                           path.points[i][2] - path.points[i - 1][2]) < 40) // not across a cut
                canvas.line(canvas.px(path.points[i - 1][0]), canvas.py(path.points[i - 1][2]),
                            canvas.px(path.points[i][0]), canvas.py(path.points[i][2]), path.colour,
                            1.0f);

    Font font;
    // Without the font the names and the camera marks are both left out, but the picture is still
    // written.
    if (font.load(defaultFontPath())) {
        for (const auto& [group, b] : groupBounds) {
            const FbxModelData& top = scene.models[static_cast<std::size_t>(group)];
            if (top.kind != FbxModelData::Kind::null)
                continue; // a loose node at the root, not a part
            const std::string& name = top.name;
            // Largest x and largest z are the top right corner of the group's footprint, so the
            // name begins just beyond it. Both maps were filled for the same groups, so
            // colours[group] finds an existing entry.
            font.drawLeft(canvas.image, name, 13, canvas.px(b[1]) + 4, canvas.py(b[3]) + 12,
                          colours[group]);
        }
        for (const PlanPath& path : paths)
            if (!path.points.empty())
                font.drawLeft(canvas.image, path.label, 12, canvas.px(path.points.front()[0]) + 4,
                              canvas.py(path.points.front()[2]) - 4, path.colour);
        for (std::size_t m = 0; m < scene.models.size(); ++m) {
            const FbxModelData& model = scene.models[m];
            // Cameras with a look-at target get no mark.
            if (model.kind != FbxModelData::Kind::camera || !model.lookAtTarget.empty())
                continue;
            // The camera's own origin, carried through its own transform and those of its parents,
            // gives its world position.
            const V3 p = toWorld(scene, static_cast<int>(m), {0, 0, 0});
            canvas.line(canvas.px(p[0]) - 3, canvas.py(p[2]), canvas.px(p[0]) + 3, canvas.py(p[2]),
                        {1, 1, 1}, 1.0f);
            canvas.line(canvas.px(p[0]), canvas.py(p[2]) - 3, canvas.px(p[0]), canvas.py(p[2]) + 3,
                        {1, 1, 1}, 1.0f);
            font.drawLeft(canvas.image, model.name, 11, canvas.px(p[0]) + 5, canvas.py(p[2]) + 4,
                          {1, 1, 1});
        }
    }
    // The result reports the writing of the file only; a font that did not load is not passed on
    // to the caller.
    return writePng(file, canvas.image);
}

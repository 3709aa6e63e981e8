/*
 * Builds meshes from formulas and places them in space. The box is assembled from flat faces,
 * while the floor, wall, sphere, tube, blood cell and capsule hand position and normal functions
 * of (u, v) to one shared grid builder. Polygons refer to control points by index, but normals and
 * texture coordinates are stored once per polygon corner, in the order in which the polygons list
 * their corners; code that reorders or appends corners has to keep the three in step. The placing
 * functions share one rotation order, so angles computed from a direction can go straight into a
 * rotation.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

using V3 = std::array<double, 3>;

// A zero vector comes back unchanged instead of being divided by its length.
V3 normalised(V3 v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return l > 0 ? V3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// Adds a quad (corners in order) with one normal and the four texture coordinates.
void quad(FbxMeshData& m, const V3 (&p)[4], const V3& n, const std::array<double, 2> (&uv)[4]) {
    // Read before the points are added, so the indices below refer to this quad's own four points.
    const int base = static_cast<int>(m.controlPoints.size());
    for (int i = 0; i < 4; ++i) {
        m.controlPoints.push_back(p[i]);
        m.normals.push_back(n);
        m.uvs.push_back(uv[i]);
    }
    m.polygons.push_back({base, base + 1, base + 2, base + 3});
}

// A grid of (nu + 1) x (nv + 1) points from a surface function, with normals
// from another; quads wound so that they face along the normal.
template <typename P, typename N>
FbxMeshData grid(int nu, int nv, P position, N normal, double uScale, double vScale, bool flip) {
    FbxMeshData m;
    // Both ends are included, so nu cells need nu + 1 points per row. On a closed surface u = 0
    // and u = 1 are separate points at the same place, which lets the texture end at its full
    // value instead of running back to 0 in the last column. nu and nv must be at least 1, as both
    // are divisors.
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i)
            m.controlPoints.push_back(position(double(i) / nu, double(j) / nv));
    }
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            // With nu = 2 a row holds 3 points, so the first cell is {0, 3, 4, 1}. Unflipped, the
            // front side lies along (growing v) x (growing u); for the floor that is +z x +x = +y.
            int c[4] = {j * (nu + 1) + i, (j + 1) * (nu + 1) + i, (j + 1) * (nu + 1) + i + 1,
                        j * (nu + 1) + i + 1};
            // Exchanging the second and fourth corners reverses the winding. It must come before
            // the loop below, which writes the attributes in the final corner order.
            if (flip)
                std::swap(c[1], c[3]);
            m.polygons.push_back({c[0], c[1], c[2], c[3]});
            for (int k : c) {
                // Recovers the grid position from the point index: with nu = 2 and nv = 1, point 4
                // gives u = (4 % 3) / 2 = 0.5 and v = (4 / 3) / 1 = 1.
                const double u = double(k % (nu + 1)) / nu, v = double(k / (nu + 1)) / nv;
                m.normals.push_back(normal(u, v));
                m.uvs.push_back({u * uScale, v * vScale});
            }
        }
    }
    return m;
}

} // namespace

// Each face lists its corners counter-clockwise as seen from outside, in step with the shared uv
// order. Faces have their own four points, 24 in all.
FbxMeshData boxMesh(double sx, double sy, double sz, double uvScale) {
    FbxMeshData m;
    const double x = sx / 2, y = sy / 2, z = sz / 2, s = uvScale;
    const std::array<double, 2> uv[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
    quad(m, {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}, {0, 0, -1}, uv);
    quad(m, {{x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z}}, {0, 0, 1}, uv);
    quad(m, {{-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}}, {-1, 0, 0}, uv);
    quad(m, {{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}, {1, 0, 0}, uv);
    quad(m, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}, {0, 1, 0}, uv);
    quad(m, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}}, {0, -1, 0}, uv);
    return m;
}

FbxMeshData floorMesh(double width, double depth, int cells, double uvRepeat) {
    return grid(
        cells, cells,
        [&](double u, double v) {
            return V3{(u - 0.5) * width, 0.0, (v - 0.5) * depth};
        },
        [](double, double) {
            return V3{0, 1, 0};
        },
        uvRepeat, uvRepeat, false);
}

FbxMeshData wallMesh(double width, double height, int cells) {
    // u runs along -x and v upwards, so that an image drawn into the wall's
    // height map at run time (the title) reads upright from the front (-z).
    return grid(
        cells, cells,
        [&](double u, double v) {
            return V3{(0.5 - u) * width, (v - 0.5) * height, 0.0};
        },
        [](double, double) {
            return V3{0, 0, -1};
        },
        1.0, 1.0, true);
}

FbxMeshData sphereMesh(double radius, int slices, int stacks, double stretchZ, bool inward) {
    const auto point = [&](double u, double v) {
        // a runs round the y axis, b down from the +y pole. At the poles sin(b) vanishes, so a
        // whole row of points falls together and the quads there shrink to triangles.
        const double a = u * 2 * pi, b = v * pi;
        return V3{radius * std::sin(b) * std::cos(a), radius * std::cos(b),
                  radius * stretchZ * std::sin(b) * std::sin(a)};
    };
    const auto normal = [&](double u, double v) {
        V3 p = point(u, v);
        // The normal of a stretched sphere is the gradient (x, y, z / stretchZ²), not the
        // direction of the point. With stretchZ = 2, z is divided by 4. stretchZ must not be 0.
        p[2] /= stretchZ * stretchZ;
        p = normalised(p);
        return inward ? V3{-p[0], -p[1], -p[2]} : p;
    };
    // Wound so that the side the normals face is the front (counter-clockwise
    // seen from there, in the file's right-handed coordinates).
    return grid(slices, stacks, point, normal, 2.0, 1.0, !inward);
}

FbxMeshData tubeMesh(double radius, double length, int sides, int rings) {
    return grid(
        sides, rings,
        [&](double u, double v) {
            return V3{radius * std::cos(u * 2 * pi), radius * std::sin(u * 2 * pi), v * length};
        },
        [](double u, double) {
            return V3{std::cos(u * 2 * pi), std::sin(u * 2 * pi), 0};
        },
        1.0, 4.0, true);
}

FbxMeshData bloodCellMesh(double size) {
    // A disc whose thickness dips in the middle.
    const double r = size / 2;
    const auto point = [&](double u, double v) {
        const double a = u * 2 * pi, b = v * pi;
        const double radial = r * std::sin(b);
        const double t = radial / r;
        // Half the height before the cos(b) factor. For size 10 the surface lies 0.63 above the
        // centre, rises to about 0.86 at b = 45 degrees and falls to 0 at the rim.
        const double thickness = 0.18 * size * (0.35 + 0.65 * t * t);
        return V3{radial * std::cos(a), thickness * std::cos(b), radial * std::sin(a)};
    };
    // An approximation: the normal of a smoothly flattened ball, which leaves the dip in the
    // middle out of the shading.
    const auto normal = [&](double u, double v) {
        const double a = u * 2 * pi, b = v * pi;
        return normalised(
            V3{std::sin(b) * std::cos(a), 2.5 * std::cos(b), std::sin(b) * std::sin(a)});
    };
    return grid(24, 12, point, normal, 1.0, 1.0, true);
}

FbxMeshData capsuleMesh(double radius, double height, int sides, int stacks) {
    // The profile runs from the bottom pole (v = 0) to the top pole (v = 1):
    // a quarter circle, the straight side, another quarter circle.
    const double arc = pi * radius / 2, total = 2 * arc + height;
    // Turns v into a distance s along the outline, so rows are evenly spaced over caps and side
    // alike. With radius 1 and height 2 the total is about 5.14; v = 0.5 gives s = 2.57, which is
    // on the straight side at y = 0.
    const auto profile = [=](double v, double& r, double& y, double& ny) {
        const double s = v * total;
        if (s < arc) {
            const double b = s / radius; // 0 at the pole
            r = radius * std::sin(b);
            y = -height / 2 - radius * std::cos(b);
            ny = -std::cos(b);
        } else if (s < arc + height) {
            r = radius;
            y = -height / 2 + (s - arc);
            ny = 0;
        } else {
            // Measured back from the top pole, mirroring the lower cap.
            const double b = (total - s) / radius;
            r = radius * std::sin(b);
            y = height / 2 + radius * std::cos(b);
            ny = std::cos(b);
        }
    };
    // The v scale is the outline length over the circumference, times the 2 repeats used for u, so
    // the texture has the same density both ways along the side.
    return grid(
        sides, stacks,
        [=](double u, double v) {
            double r, y, ny;
            profile(v, r, y, ny);
            return V3{r * std::cos(u * 2 * pi), y, r * std::sin(u * 2 * pi)};
        },
        [=](double u, double v) {
            double r, y, ny;
            profile(v, r, y, ny);
            // The horizontal part of a unit normal whose y part is ny; max keeps rounding from
            // giving sqrt a negative value.
            const double side = std::sqrt(std::max(0.0, 1 - ny * ny));
            return V3{side * std::cos(u * 2 * pi), ny, side * std::sin(u * 2 * pi)};
        },
        2.0, total / (2 * pi * radius) * 2.0, false);
}

std::array<double, 3> rotatePoint(std::array<double, 3> p, std::array<double, 3> rotation) {
    // Row vector times RotationX, RotationY, RotationZ (D3DX matrices).
    const double ax = rotation[0] * pi / 180, ay = rotation[1] * pi / 180,
                 az = rotation[2] * pi / 180;
    // Each step works on the result of the one before, so the order matters. For example (0, 0, 1)
    // with a y angle of 90 becomes (1, 0, 0).
    V3 q{p[0], p[1] * std::cos(ax) - p[2] * std::sin(ax),
         p[1] * std::sin(ax) + p[2] * std::cos(ax)};
    q = {q[0] * std::cos(ay) + q[2] * std::sin(ay), q[1],
         -q[0] * std::sin(ay) + q[2] * std::cos(ay)};
    return {q[0] * std::cos(az) - q[1] * std::sin(az), q[0] * std::sin(az) + q[1] * std::cos(az),
            q[2]};
}

void appendMesh(FbxMeshData& into, const FbxMeshData& part, std::array<double, 3> rotation,
                std::array<double, 3> offset) {
    // The offset for the part's indices, so it has to be read before any of its points are added.
    const int base = static_cast<int>(into.controlPoints.size());
    for (const V3& p : part.controlPoints) {
        const V3 q = rotatePoint(p, rotation);
        into.controlPoints.push_back({q[0] + offset[0], q[1] + offset[1], q[2] + offset[2]});
    }
    for (const auto& polygon : part.polygons) {
        std::vector<int> shifted;
        for (int i : polygon)
            shifted.push_back(i + base);
        into.polygons.push_back(std::move(shifted));
    }
    // Normals are directions: they turn with the part but do not take the offset.
    for (const V3& n : part.normals)
        into.normals.push_back(rotatePoint(n, rotation));
    into.uvs.insert(into.uvs.end(), part.uvs.begin(), part.uvs.end());
}

FbxMeshData inverted(FbxMeshData mesh) {
    // Index of the current polygon's first corner in the normal and uv lists. Both lists must hold
    // one entry for each polygon corner.
    std::size_t corner = 0;
    for (auto& polygon : mesh.polygons) {
        // Reverse the corners and their per-corner attributes together.
        std::reverse(polygon.begin(), polygon.end());
        std::reverse(mesh.normals.begin() + static_cast<long>(corner),
                     mesh.normals.begin() + static_cast<long>(corner + polygon.size()));
        std::reverse(mesh.uvs.begin() + static_cast<long>(corner),
                     mesh.uvs.begin() + static_cast<long>(corner + polygon.size()));
        corner += polygon.size();
    }
    for (V3& n : mesh.normals)
        n = {-n[0], -n[1], -n[2]};
    return mesh;
}

FbxMeshData innerTubeMesh(std::array<double, 3> from, std::array<double, 3> to, double radius,
                          int sides, int rings) {
    const V3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Built along z, then turned onto the axis.
    FbxMeshData placed;
    // The tube starts at z = 0, so adding `from` after the rotation puts its first ring there and
    // its last ring at `to`. The two ends must differ, or there is no direction to turn to.
    appendMesh(placed, inverted(tubeMesh(radius, length, sides, rings)), lookRotation(from, to),
               from);
    return placed;
}

std::array<double, 3> lookRotation(std::array<double, 3> from, std::array<double, 3> to) {
    const V3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::hypot(d[0], d[1], d[2]);
    // The pitch is negative because a positive x rotation tips +z towards -y. A target straight
    // along +x gives {0, 90, 0}, which rotatePoint uses to carry +z onto +x.
    return {-std::asin(d[1] / length) * 180 / pi, std::atan2(d[0], d[2]) * 180 / pi, 0};
}

// Builds the demo's scene file from code:
//   build_scene [--out media/fbx/demoscene.fbx] [--ascii]
// Same bytes on every run. The plan (parts, places, cameras, times) is in
// media/README.md.
#include "Geometry.h"
#include "PlanPicture.h"
#include "fbx/FbxScene.h"
#include "fbx/FbxWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;
// The program plays key frames at 29 per second and ends each animation at
// stop seconds x 30 / 24 frames; 7456 frames last 257.1 s.
constexpr int frameCount = 7456;
constexpr double stopSeconds = frameCount * 24.0 / 30.0;
constexpr double framesPerSecond = 29.0;

using V3 = std::array<double, 3>;

class SceneBuilder {
public:
    int material(const std::string& name, const std::string& diffuse = "",
                 const std::string& bump = "", const std::string& transparent = "") {
        scene.materials.push_back({name, diffuse, bump, transparent});
        return static_cast<int>(scene.materials.size()) - 1;
    }
    int group(const std::string& name, int parent = -1, V3 at = {0, 0, 0}) {
        FbxModelData m;
        m.name = name;
        m.parent = parent;
        m.translation = at;
        return add(std::move(m));
    }
    int mesh(const std::string& name, int parent, V3 at, FbxMeshData data, int materialIndex,
             V3 rotation = {0, 0, 0}) {
        FbxModelData m;
        m.name = name;
        m.parent = parent;
        m.kind = FbxModelData::Kind::mesh;
        m.translation = at;
        m.rotation = rotation;
        m.mesh = std::move(data);
        m.material = materialIndex;
        return add(std::move(m));
    }
    int camera(const std::string& name, V3 at, const std::string& target = "") {
        FbxModelData m;
        m.name = name;
        m.kind = FbxModelData::Kind::camera;
        m.translation = at;
        m.lookAtTarget = target;
        return add(std::move(m));
    }
    // Keys at every frame from a path over demo time (seconds).
    void animate(int model, const std::function<V3(double)>& position,
                 const std::function<V3(double)>& rotation = nullptr) {
        FbxModelAnimation a;
        a.model = model;
        for (int f = 0; f < frameCount; ++f) {
            const double t = f / framesPerSecond;
            const V3 p = position(t);
            const V3 r = rotation ? rotation(t) : V3{0, 0, 0};
            a.frames.push_back(f);
            const double v[9] = {p[0], p[1], p[2], r[0], r[1], r[2], 1, 1, 1};
            for (int c = 0; c < 9; ++c)
                a.values[static_cast<std::size_t>(c)].push_back(static_cast<float>(v[c]));
        }
        take.models.push_back(std::move(a));
    }
    // Keys only where a step happens (the hold-per-frame nodes).
    void animateSteps(int model, V3 at, const std::vector<std::pair<double, double>>& heights) {
        FbxModelAnimation a;
        a.model = model;
        for (const auto& [t, h] : heights) {
            a.frames.push_back(std::round(t * framesPerSecond));
            const double v[9] = {at[0], at[1] + h / 2, at[2], 0, 0, 0, 1, std::max(h, 0.05), 1};
            for (int c = 0; c < 9; ++c)
                a.values[static_cast<std::size_t>(c)].push_back(static_cast<float>(v[c]));
        }
        take.models.push_back(std::move(a));
    }

    FbxSceneData scene;
    FbxTakeData take{"Take 001", stopSeconds, {}};

private:
    int add(FbxModelData m) {
        scene.models.push_back(std::move(m));
        return static_cast<int>(scene.models.size()) - 1;
    }
};

V3 lerp(V3 a, V3 b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

using Path = std::function<V3(double)>;

// A path through way points at given times, eased between them (it rests
// at every way point).
Path route(std::vector<std::pair<double, V3>> points) {
    return [points](double t) {
        if (t <= points.front().first)
            return points.front().second;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (t <= points[i].first) {
                const double span = points[i].first - points[i - 1].first;
                double s = span > 0 ? (t - points[i - 1].first) / span : 1.0;
                s = s * s * (3 - 2 * s);
                return lerp(points[i - 1].second, points[i].second, s);
            }
        }
        return points.back().second;
    };
}

// Round a centre: the angle (degrees, 0 on +x, 90 on +z) and the height
// (over the centre) go linearly from the first to the second value.
Path orbit(V3 centre, double radius, double t0, double t1, double a0, double a1, double h0,
           double h1) {
    return [=](double t) {
        const double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        const double a = (a0 + (a1 - a0) * s) * pi / 180, h = h0 + (h1 - h0) * s;
        return V3{centre[0] + radius * std::cos(a), centre[1] + h,
                  centre[2] + radius * std::sin(a)};
    };
}

// Through the points at constant speed from t0 to t1.
Path polyline(std::vector<V3> points, double t0, double t1) {
    std::vector<double> at{0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const V3 &a = points[i - 1], &b = points[i];
        at.push_back(at.back() + std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    }
    return [=](double t) {
        const double d = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) * at.back();
        for (std::size_t i = 1; i < points.size(); ++i)
            if (d <= at[i])
                return lerp(points[i - 1], points[i], (d - at[i - 1]) / (at[i] - at[i - 1]));
        return points.back();
    };
}

// One path per time span: the span whose end is the first one after t.
Path phases(std::vector<std::pair<double, Path>> spans) {
    return [spans](double t) {
        for (const auto& [end, path] : spans)
            if (t < end)
                return path(t);
        return spans.back().second(t);
    };
}

// Blends from one path into the next over [t0, t1] (eased).
Path blend(Path a, Path b, double t0, double t1) {
    return [=](double t) {
        double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        s = s * s * (3 - 2 * s);
        return lerp(a(t), b(t), s);
    };
}

Path hold(V3 p) {
    return [p](double) { return p; };
}

// Euler angles (degrees, x then y) that turn a camera's +z towards `to`.
V3 lookRotation(V3 from, V3 to) {
    const V3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::hypot(d[0], d[1], d[2]);
    return {-std::asin(d[1] / length) * 180 / pi, std::atan2(d[0], d[2]) * 180 / pi, 0};
}

// The tunnel's wall as the physics sees it: the nineteen capsules the demo
// puts into the physics scene (centre, radius, height of the straight part,
// rotation about z in degrees; the axis is the capsule's local y).
struct Capsule {
    V3 centre;
    double radius, height, degrees;
};
const Capsule tunnelCapsules[] = {
    {{80.838, 14.107, -666.227}, 50, 50, -104.281},
    {{148.048, 61.576, -599.629}, 70, 150, -105.051},
    {{177.863, -12.372, -658.741}, 50, 60, -103.843},
    {{85.723, -84.742, -599.629}, 70, 110, -105.051},
    {{170.379, -86.898, -598.753}, 50, 60, -98.724},
    {{92.059, 11.251, -537.055}, 50, 65, -104.259},
    {{187.672, -23.716, -528.753}, 50, 60, -103.766},
    {{199.624, 36.466, -546.668}, 70, 60, -98.417},
    {{133.653, -0.474, -569.152}, 20, 20, -104.762},
    {{90.705, 10.843, -550.995}, 40, 70, -104.762},
    {{82.122, 27.253, -644.797}, 40, 70, -104.762},
    {{194.884, -2.461, -636.471}, 40, 40, -104.762},
    {{156.023, 7.779, -639.33}, 40, 20, -104.762},
    {{134.002, -53.012, -634.287}, 40, 20, -104.762},
    {{180.92, -66.973, -624.758}, 40, 40, -104.762},
    {{66.545, -37.109, -634.287}, 40, 50, -104.762},
    {{188.232, -68.9, -561.177}, 40, 40, -104.762},
    {{68.613, -38.988, -567.633}, 40, 70, -102.457},
    {{129.746, -51.891, -560.448}, 40, 20, -111.662},
};

// Distance from p to the nearest capsule surface (negative inside one).
double tunnelClearance(V3 p) {
    double best = 1e9;
    for (const Capsule& c : tunnelCapsules) {
        const double a = c.degrees * pi / 180;
        const V3 axis{-std::sin(a), std::cos(a), 0};
        const V3 v{p[0] - c.centre[0], p[1] - c.centre[1], p[2] - c.centre[2]};
        const double s = std::clamp(v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2], -c.height / 2,
                                    c.height / 2);
        const V3 q{c.centre[0] + axis[0] * s, c.centre[1] + axis[1] * s, c.centre[2] + axis[2] * s};
        best = std::min(best, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) - c.radius);
    }
    return best;
}

// The free middle of the tunnel, every 10 units of x (found by searching each
// cross-section for the point farthest from the capsules).
const std::vector<V3> tunnelLine = {
    {0, 22, -588},    {10, 18, -594},   {20, 16, -594},   {30, 12, -598},   {40, 10, -602},
    {50, 6, -602},    {60, 4, -604},    {70, 2, -604},    {80, -2, -602},   {90, -4, -604},
    {100, -6, -604},  {110, -10, -604}, {120, -12, -604}, {130, -16, -596}, {140, -18, -594},
    {150, -20, -594}, {160, -24, -592}, {170, -26, -592}, {180, -28, -592}, {190, -30, -592},
    {200, -32, -590}, {210, -34, -588}, {220, -36, -590}};

} // namespace

int main(int argc, char** argv) {
    std::string out = "media/fbx/demoscene.fbx", plan;
    bool ascii = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (option == "--plan" && i + 1 < argc)
            plan = argv[++i];
        else if (option == "--ascii")
            ascii = true;
        else {
            std::fprintf(stderr, "build_scene: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    SceneBuilder b;
    const std::string t = "media/textures/";
    // One material of every kind the program tells apart by name: plain
    // texture (no word), "microscope", "parallax" (with a height map),
    // "parallaxspecial" (height drawn at run time), "marble",
    // "normalmicroscope", and the untextured default.
    const int slate = b.material("schiefer", t + "floorSlate.jpg");
    const int plates = b.material("metallplatten", t + "metalPlates.jpg");
    const int sand = b.material("sandboden", t + "flowFloor.jpg");
    const int concrete = b.material("endboden", t + "endFloor.jpg");
    const int sky = b.material("himmel", t + "sky.jpg");
    const int swarmSkin = b.material("schwarm", t + "swarm.jpg");
    const int octopusSkin = b.material("krakenhaut", t + "octopusSkin.jpg");
    const int equaliser = b.material("equaliser", t + "equaliser.jpg");
    const int bloodCell = b.material("microscope blutkoerper", t + "bloodCell.jpg");
    const int cobbles = b.material("parallax pflaster", t + "stone.jpg", t + "stoneNormal.jpg",
                                   t + "stoneHeight.jpg");
    const int parallaxFloor =
        b.material("parallaxspecial boden", t + "parallaxFloor.jpg", t + "parallaxFloorNormal.jpg");
    const int parallaxWall =
        b.material("parallaxspecial wand", t + "parallaxWall.jpg", t + "parallaxWallNormal.jpg");
    const int marble = b.material("marble kugel");
    const int vein = b.material("normalmicroscope aderwand", t + "vein.jpg", t + "veinNormal.jpg");
    const int plain = b.material("ohne");

    // Each part lives under its group and has its own sky dome: the cameras
    // see 500 units far, so one dome cannot hold the whole scene. The domes
    // share the sky material (the program draws "sky1"'s unlit).
    const auto dome = [&](const std::string& name, int parent, V3 centre, double radius) {
        b.mesh(name, parent, centre, sphereMesh(radius, 32, 16, 1.0, true), sky);
    };

    // The parallax part: the floor whose relief the swarm presses (x and z
    // -100..100, texture coordinates over the whole floor), the title wall at
    // its far end, cobbled columns, and the equaliser bars beside the wall.
    const int parallaxScene = b.group("ParallaxScene");
    b.mesh("parallaxboden", parallaxScene, {0, 0, 0}, floorMesh(200, 200, 16, 1), parallaxFloor);
    b.mesh("parallaxwand", parallaxScene, {0, 18, 100}, wallMesh(120, 30, 8), parallaxWall);
    b.mesh("wandsockel", parallaxScene, {0, 1.5, 102}, boxMesh(126, 3, 6, 4), cobbles);
    for (int i = 0; i < 4; ++i) {
        const double x = i < 2 ? -92 : 92, z = i % 2 == 0 ? -92 : 60;
        b.mesh("saeule" + std::to_string(i + 1), parallaxScene, {x, 12, z}, boxMesh(6, 24, 6, 2),
               cobbles);
    }
    // Equaliser bars in step with the music (93.6 beats a minute until 84.6 s).
    for (int bar = 0; bar < 12; ++bar) {
        const V3 at{bar < 6 ? -90.0 + bar * 4.5 : 67.5 + (bar - 6) * 4.5, 0, 92};
        const int node = b.mesh("tonbalken" + std::to_string(bar), parallaxScene, at,
                                boxMesh(3.5, 1, 3.5), equaliser);
        std::vector<std::pair<double, double>> steps;
        for (int beat = 0; beat < 82; ++beat) {
            const double accent = beat % 4 == 0 ? 1.0 : 0.6;
            const double wave = std::abs(std::sin(beat * 0.7 + bar * 0.9));
            steps.push_back({beat * 60.0 / 93.6, 1.0 + 14.0 * accent * wave});
        }
        b.animateSteps(node, at, steps);
    }
    dome("sky1", -1, {0, 0, -60}, 250);

    // The sphere part: the demo hangs nine spheres at y 11.5 over x -21..9,
    // z -151..-113.5; each gets a cobbled column under it, on a slate floor.
    const int sphereScene = b.group("SphereScene");
    b.mesh("kugelboden", sphereScene, {-6, 0, -132}, floorMesh(80, 80, 8, 4), slate);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double x = -21 + 15 * r, z = -21 + 15 * c + (r == 1 ? 7.5 : 0) - 130;
            b.mesh("sockel" + std::to_string(3 * r + c + 1), sphereScene, {x, 3.5, z},
                   boxMesh(2.5, 7, 2.5), cobbles);
        }
    }
    b.mesh("marmor", sphereScene, {28, 7, -150}, sphereMesh(7, 32, 16), marble);

    // The volume part: the demo draws the head at (0, 12.1, -400); a round
    // stage under it.
    const int volumeScene = b.group("VolumeScene");
    b.mesh("buehne", volumeScene, {0, 0, -400}, floorMesh(70, 70, 8, 3), concrete);
    dome("sky2", volumeScene, {0, 0, -400}, 200);

    // The octopus part: the floor over the physics slab (x -50..50,
    // z -650..-550), the templates of heads (radius 2) and arms (along z).
    const int octopusScene = b.group("OctopusScene");
    b.mesh("boden2", octopusScene, {0, 0, -600}, floorMesh(100, 100, 10, 5), slate);
    b.mesh("octopuscenter", octopusScene, {-10, 10, -600}, sphereMesh(2, 20, 10, 1.2), octopusSkin);
    b.mesh("octopusarm", octopusScene, {-10, 10, -600}, tubeMesh(0.45, 1.0, 10, 2), octopusSkin);
    for (int i = 0; i < 6; ++i) {
        const double a = i * pi / 3 + 0.4;
        b.mesh("fels" + std::to_string(i + 1), octopusScene,
               {-10 + 42 * std::cos(a), 3, -600 + 42 * std::sin(a)}, boxMesh(7, 6, 9, 2), cobbles,
               {0, i * 37.0, 0});
    }
    dome("sky3", octopusScene, {60, 0, -600}, 230);

    // The tunnel: the vein wall is the physics capsules themselves plus a
    // closed tube around them, so the picture and the collisions agree.
    const int tunnelScene = b.group("TunnelScene");
    FbxMeshData veinWall = innerTubeMesh({25, 18, -598}, {235, -37, -594}, 48, 32, 12);
    for (const Capsule& c : tunnelCapsules)
        appendMesh(veinWall, capsuleMesh(c.radius, c.height, 24, 16), {0, 0, c.degrees}, c.centre);
    // Points relative to the node at the tunnel's middle (mesh bounds always
    // take in the node's origin).
    const V3 tunnelMiddle{133, -12, -598};
    FbxMeshData veinLocal;
    appendMesh(veinLocal, veinWall, {0, 0, 0},
               {-tunnelMiddle[0], -tunnelMiddle[1], -tunnelMiddle[2]});
    b.mesh("aderwand", tunnelScene, tunnelMiddle, std::move(veinLocal), vein);
    b.mesh("blutkoerper", tunnelScene, {30, 14, -595}, bloodCellMesh(1.0), bloodCell);

    // The flow part: the fluid's 128 x 128 cells map onto x 350..550,
    // z -700..-500, texture coordinates (x - 350) / 200, (z + 700) / 200.
    const int flowScene = b.group("StroemungsScene");
    b.mesh("stroemungsboden", flowScene, {450, 0, -600}, floorMesh(200, 200, 16, 1), sand);
    for (int i = 0; i < 4; ++i) {
        const bool alongX = i < 2;
        const double offset = i % 2 == 0 ? -104 : 104;
        b.mesh("beckenrand" + std::to_string(i + 1), flowScene,
               alongX ? V3{450, 2, -600 + offset} : V3{450 + offset, 2, -600},
               alongX ? boxMesh(216, 4, 8, 6) : boxMesh(8, 4, 200, 6), cobbles);
    }
    dome("sky4", flowScene, {450, 0, -600}, 300);

    // The cube part: the demo's shell of cubes hangs at (470, 103, -1030)
    // and falls onto the physics slab, whose top is at y -80.
    const int cubeScene = b.group("WuerfelScene");
    b.mesh("wuerfelboden", cubeScene, {473, -80, -1038}, floorMesh(320, 320, 8, 6), plates);
    for (int i = 0; i < 4; ++i) {
        const double x = i < 2 ? 380 : 560, z = i % 2 == 0 ? -1120 : -940;
        b.mesh("pfeiler" + std::to_string(i + 1), cubeScene, {x, -30, z}, boxMesh(10, 100, 10, 3),
               cobbles);
    }
    dome("sky5", cubeScene, {470, 0, -1030}, 300);

    // The end: pale floor, a ring of columns and a ring of equaliser bars
    // (94.8 beats a minute from 91.93 s).
    const int endScene = b.group("EndeScene");
    b.mesh("endeboden", endScene, {0, 0, -1400}, floorMesh(240, 240, 12, 6), concrete);
    for (int i = 0; i < 8; ++i) {
        const double a = i * pi / 4;
        b.mesh("endsaeule" + std::to_string(i + 1), endScene,
               {100 * std::cos(a), 15, -1400 + 100 * std::sin(a)}, boxMesh(5, 30, 5, 2), cobbles);
    }
    for (int bar = 0; bar < 16; ++bar) {
        const double a = bar * pi / 8 + pi / 16;
        const V3 at{45 * std::cos(a), 0, -1400 + 45 * std::sin(a)};
        const int node = b.mesh("tonring" + std::to_string(bar), endScene, at, boxMesh(3, 1, 3),
                                equaliser, {0, -a * 180 / pi, 0});
        std::vector<std::pair<double, double>> steps;
        for (int beat = 0; beat < 68; ++beat) {
            const double wave = std::abs(std::sin(beat * 0.45 + bar * 0.8));
            steps.push_back({214.0 + beat * 0.6329, 1.0 + 12.0 * wave * (beat % 2 == 0 ? 1 : 0.5)});
        }
        b.animateSteps(node, at, steps);
    }
    dome("sky6", endScene, {0, 0, -1400}, 300);

    // The swarm's leader: over the parallax floor, between the spheres,
    // round the head, over the octopi and through the tunnel, over the flow
    // floor, round the falling cubes and through the end. The demo scatters
    // the swarm from it at 89.7, 163 and 183 s, so it jumps into the next
    // part a little before: the program keeps every fifth key (0.17 s), and
    // the last kept key before the cut must already lie in the new part.
    const Path chefPath = phases({
        {52, orbit({0, 14, 0}, 55, 0, 52, -90, 630, 0, 6)},
        {89.6, blend(orbit({0, 14, 0}, 55, 0, 52, -90, 630, 0, 6),
                     orbit({-6, 11.5, -132}, 14, 52, 89.6, 0, 900, 0, 3), 52, 58)},
        {112, orbit({0, 12, -400}, 18, 89.7, 112, 0, 540, 0, 6)},
        {139.5, blend(hold({0, 18, -400}), orbit({-10, 14, -600}, 16, 112, 139.5, 0, 900, 0, 0),
                      110, 113)},
        {162.8, polyline(tunnelLine, 139.5, 160)},
        {182.8, orbit({450, 8, -600}, 70, 162.8, 183, 0, 720, 0, 0)},
        {214, orbit({470, 40, -1030}, 45, 183, 214, 0, 720, 40, -90)},
        {1e9, orbit({0, 14, -1400}, 30, 214, 257, 0, 1500, 0, 10)},
    });
    const int chef = b.mesh("swarmchef", -1, {0, 14, 0}, sphereMesh(0.5, 10, 6, 2.0), swarmSkin);
    b.animate(chef, chefPath);

    // The head splines circle the head at (0, 12.1, -400) from 70 s to 112 s.
    for (int i = 0; i < 3; ++i) {
        const int spline = b.mesh("spline" + std::to_string(i + 1), -1, {0, 12.1, -400},
                                  tubeMesh(0.3, 2.0, 8, 1), plain);
        const double phase = i * 2 * pi / 3, radius = 9.0 + 2.0 * i;
        b.animate(spline, [=](double s) {
            const double a = phase + std::max(0.0, s - 70.0) * 0.6;
            return V3{radius * std::cos(a), 12.1 + 3.0 * std::sin(a * 1.7 + phase),
                      -400 + radius * std::sin(a)};
        });
    }

    // The cameras: positions and (animated) targets over demo time.
    struct Shot {
        const char* name;
        Path from, to;
    };
    const V3 spheres{-6, 11.5, -132}, wall{0, 16, 100}, head{0, 12.1, -400}, octopi{-10, 8, -600},
        flow{450, 0, -600};
    const Path tunnelCamera = polyline(tunnelLine, 139.5, 163);
    const Shot shots[] = {
        {"Kamera1",
         phases({{10, route({{0, {0, 75, -95}}, {5, {0, 45, -115}}, {10, {-110, 35, -40}}})},
                 {27, route({{10, {-110, 35, -40}}, {18, {-70, 28, -100}}, {27, {-20, 20, -40}}})},
                 {50, route({{27, {-20, 20, -40}}, {50, {25, 22, 10}}})},
                 {58, route({{50, {25, 22, 10}},
                             {58, orbit(spheres, 48, 58, 89.7, 40, 300, 10, 16)(58)}})},
                 {1e9, orbit(spheres, 48, 58, 89.7, 40, 300, 10, 16)}}),
         phases({{27, route({{0, {0, 0, 10}}, {18, {0, 4, 0}}, {27, wall}})},
                 {50, hold(wall)},
                 {1e9, route({{50, wall}, {58, spheres}})}})},
        {"Kamera2", route({{5, {-45, 18, 40}}, {10, {45, 18, 40}}}), hold(wall)},
        {"Kamera3", orbit(head, 32, 89.7, 112, -90, 120, 6, 14), hold(head)},
        {"Kamera4",
         phases({{137, orbit(octopi, 42, 112, 137, 270, 180 - 360 + 360, 16, 12)},
                 {139.5, route({{137, orbit(octopi, 42, 112, 137, 270, 180, 16, 12)(137)},
                                {139.5, tunnelLine.front()}})},
                 {1e9, tunnelCamera}}),
         phases({{137, hold(octopi)},
                 {139.5, route({{137, octopi}, {139.5, tunnelLine[3]}})},
                 {1e9, [tunnelCamera](double s) { return tunnelCamera(s + 2.0); }}})},
        {"Kamera5", orbit(flow, 150, 163, 183, 90, 160, 120, 95), hold(flow)},
        {"Kamera6",
         phases({{188, route({{183, {560, 110, -940}}, {188, {585, 10, -930}}})},
                 {1e9, orbit({470, -80, -1030}, 110, 188, 214, 42, 150, 90, 40)}}),
         route({{183, {470, 95, -1030}}, {188, {470, -70, -1030}}})},
        {"Kamera7", orbit({0, 0, -1400}, 65, 214, 257, 200, 330, 26, 16), hold({0, 10, -1400})},
    };
    std::vector<PlanPath> planPaths;
    const std::array<float, 3> cameraColour{0.95f, 0.95f, 0.95f};
    const double windows[7][2] = {{0, 89.7},  {5, 10},    {89.7, 112}, {112, 163},
                                  {163, 183}, {183, 214}, {214, 257}};
    for (int i = 0; i < 7; ++i) {
        const Shot& s = shots[i];
        const std::string targetName = std::string(s.name) + "Ziel";
        // The engine takes a camera's target from the target's own
        // translation curves, so every target is animated.
        const int target = b.group(targetName, -1, s.to(windows[i][0]));
        b.animate(target, s.to);
        const int camera = b.camera(s.name, s.from(windows[i][0]), targetName);
        b.animate(camera, s.from);
        PlanPath path{s.name, {}, cameraColour};
        for (double time = windows[i][0]; time <= windows[i][1]; time += 0.5)
            path.points.push_back(s.from(time));
        planPaths.push_back(std::move(path));
    }
    // The light cameras, each looking at the parts it lights (the light's
    // shadow camera sees 60 degrees and 500 units).
    const std::pair<V3, V3> lights[6] = {
        {{-120, 170, -170}, {0, 0, -50}},      {{-70, 110, -330}, {0, 5, -400}},
        {{-140, 150, -600}, {-10, 0, -600}},   {{330, 170, -480}, {450, 0, -600}},
        {{340, 200, -900}, {470, -40, -1030}}, {{-110, 140, -1280}, {0, 0, -1400}}};
    for (int i = 0; i < 6; ++i) {
        const int light = b.camera("Licht" + std::to_string(i + 1), lights[i].first);
        b.scene.models[static_cast<std::size_t>(light)].rotation =
            lookRotation(lights[i].first, lights[i].second);
    }
    PlanPath chefTrack{"swarmchef", {}, {0.3f, 0.9f, 1.0f}};
    for (double time = 0; time <= 257; time += 0.25)
        chefTrack.points.push_back(chefPath(time));
    planPaths.push_back(std::move(chefTrack));

    // The tunnel camera must stay in the free middle of the tunnel.
    for (double time = 139.5; time <= 163; time += 0.1) {
        if (tunnelClearance(tunnelCamera(time)) < 2.0) {
            std::fprintf(stderr, "build_scene: the tunnel camera touches the wall at %.1f s\n",
                         time);
            return 1;
        }
    }

    b.scene.takes.push_back(b.take);
    std::error_code ec;
    fs::create_directories(fs::path(out).parent_path(), ec);
    std::string error;
    const auto document = buildFbxDocument(b.scene);
    if (!(ascii ? writeFbxAscii(out, document, error) : writeFbxBinary(out, document, error))) {
        std::fprintf(stderr, "build_scene: %s\n", error.c_str());
        return 1;
    }
    if (!plan.empty() && !writePlanPicture(b.scene, planPaths, {"sky"}, plan)) {
        std::fprintf(stderr, "build_scene: cannot write %s\n", plan.c_str());
        return 1;
    }
    return 0;
}

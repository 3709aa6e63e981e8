// Builds the demo's scene file from code:
//   build_scene [--out media/fbx/demoscene.fbx] [--ascii]
// Same bytes on every run. The plan (parts, places, cameras, times) is in
// media/README.md.
#include "Geometry.h"
#include "fbx/FbxScene.h"
#include "fbx/FbxWriter.h"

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

// A path through way points at given times, eased between them.
std::function<V3(double)> route(std::vector<std::pair<double, V3>> points) {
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

} // namespace

int main(int argc, char** argv) {
    std::string out = "media/fbx/demoscene.fbx";
    bool ascii = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (option == "--ascii")
            ascii = true;
        else {
            std::fprintf(stderr, "build_scene: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    SceneBuilder b;
    const std::string t = "media/textures/";
    const int floorMat = b.material("boden", t + "noisedark512x512.jpg");
    const int parallaxFloor =
        b.material("parallaxspecial boden", t + "noisedark512x512.jpg", t + "noNormalMap.jpg");
    const int parallaxWall =
        b.material("parallaxspecial wand", t + "noisedark512x512.jpg", t + "noNormalMap.jpg");
    const int veinMat =
        b.material("normalmicroscope ader", t + "darkGrey.jpg", t + "noNormalMap.jpg");
    const int cellMat = b.material("microscope blut", t + "red.jpg");
    const int marbleMat = b.material("marble kugel");
    const int flowMat = b.material("stroemung", t + "darkGrey.jpg");
    const int bumpMat = b.material("parallax stein", t + "noisedark512x512.jpg",
                                   t + "noNormalMap.jpg", t + "noisedark512x512.jpg");
    const int skyMat = b.material("himmel", t + "screenDarkening.jpg");
    const int plainMat = b.material("ohne");

    // The parts, each under its group, far enough apart to be seen alone.
    const int parallaxScene = b.group("ParallaxScene");
    b.mesh("parallaxboden", parallaxScene, {0, 0, 0}, floorMesh(200, 200, 8, 4), parallaxFloor);
    b.mesh("parallaxwand", parallaxScene, {0, 20, 100}, wallMesh(120, 40, 4), parallaxWall);
    b.mesh("stein", parallaxScene, {-60, 4, 40}, boxMesh(8, 8, 8), bumpMat);

    const int sphereScene = b.group("SphereScene");
    b.mesh("kugelboden", sphereScene, {-6, 0, -132}, floorMesh(60, 60, 4, 2), floorMat);
    b.mesh("marmor", sphereScene, {20, 6, -140}, sphereMesh(5, 24, 12), marbleMat);

    b.group("VolumeScene", -1, {0, 0, 0});

    const int octopusScene = b.group("OctopusScene");
    b.mesh("boden2", octopusScene, {-10, 0, -600}, floorMesh(80, 80, 4, 4), floorMat);
    b.mesh("octopuscenter", octopusScene, {-10, 30, -600}, sphereMesh(2, 16, 8), cellMat);
    b.mesh("octopusarm", octopusScene, {-10, 30, -600}, tubeMesh(0.4, 1.6, 8, 2), cellMat);

    const int tunnelScene = b.group("TunnelScene");
    b.mesh("aderwand", tunnelScene, {133, -12, -598}, tubeMesh(74, 136, 24, 8), veinMat, {0, 0, 0});
    b.mesh("blutkoerper", tunnelScene, {107, 0, -598}, bloodCellMesh(1.0), cellMat);

    const int flowScene = b.group("StroemungsScene");
    b.mesh("stroemungsboden", flowScene, {450, 0, -600}, floorMesh(200, 200, 8, 1), flowMat);

    const int cubeScene = b.group("WuerfelScene");
    b.mesh("wuerfelboden", cubeScene, {470, -90, -1030}, floorMesh(160, 160, 4, 4), floorMat);

    const int endScene = b.group("EndeScene");
    b.mesh("endeboden", endScene, {0, 0, -1400}, floorMesh(200, 200, 4, 4), floorMat);

    // Inside the cameras' far plane (500) around the first parts.
    b.mesh("sky1", -1, {0, 0, -60}, sphereMesh(450, 24, 12, 1.0, true), skyMat);

    // The swarm's leader: over the parallax floor, between the spheres, over
    // the flow floor, through the end.
    const int chef = b.mesh("swarmchef", -1, {0, 10, 0}, sphereMesh(0.6, 8, 6, 2.0), cellMat);
    b.animate(chef, route({{0, {0, 12, 0}},
                           {25, {40, 15, 40}},
                           {52, {-40, 12, -40}},
                           {60, {-6, 14, -120}},
                           {89, {-10, 12, -140}},
                           {163, {430, 20, -620}},
                           {183, {470, 20, -580}},
                           {214, {0, 15, -1380}},
                           {257, {20, 25, -1450}}}));
    // The head splines circle the head at (0, 12.1, -400) from 70 s to 112 s.
    for (int i = 0; i < 3; ++i) {
        const int spline = b.mesh("spline" + std::to_string(i + 1), -1, {0, 12.1, -400},
                                  tubeMesh(0.3, 2.0, 8, 1), plainMat);
        const double phase = i * 2 * pi / 3, radius = 9.0 + 2.0 * i;
        b.animate(spline, [=](double s) {
            const double a = phase + std::max(0.0, s - 70.0) * 0.6;
            return V3{radius * std::cos(a), 12.1 + 3.0 * std::sin(a * 1.7 + phase),
                      -400 + radius * std::sin(a)};
        });
    }
    // Equaliser bars in step with the music (93.6 BPM at first).
    for (int bar = 0; bar < 6; ++bar) {
        const V3 at{-80.0 + bar * 6.0, 0, 90};
        const int node =
            b.mesh("tonbalken" + std::to_string(bar), parallaxScene, at, boxMesh(4, 1, 4), bumpMat);
        std::vector<std::pair<double, double>> steps;
        for (int beat = 0; beat < 80; ++beat) {
            const double time = beat * 60.0 / 93.6;
            steps.push_back({time, 2.0 + 6.0 * std::abs(std::sin(beat * 0.7 + bar * 1.3))});
        }
        b.animateSteps(node, at, steps);
    }

    // Cameras with their targets, and the light cameras.
    struct Shot {
        const char* name;
        V3 from, to;
        V3 look;
    };
    const Shot shots[] = {
        {"Kamera1", {0, 40, -120}, {-30, 25, -60}, {0, 5, 0}},
        {"Kamera2", {60, 20, -60}, {80, 25, 0}, {0, 10, 60}},
        {"Kamera3", {0, 20, -360}, {30, 15, -380}, {0, 12.1, -400}},
        {"Kamera4", {-10, 30, -540}, {20, 25, -560}, {-10, 8, -600}},
        {"Kamera5", {450, 80, -460}, {420, 60, -480}, {450, 0, -600}},
        {"Kamera6", {470, 120, -880}, {430, 110, -900}, {470, 103, -1030}},
        {"Kamera7", {0, 30, -1250}, {30, 25, -1300}, {0, 10, -1400}},
    };
    const double windows[7][2] = {{0, 89.7},  {5, 10},    {89.7, 112}, {112, 163},
                                  {163, 183}, {183, 214}, {214, 257}};
    for (int i = 0; i < 7; ++i) {
        const Shot& s = shots[i];
        const std::string targetName = std::string(s.name) + "Ziel";
        // The engine takes a camera's target from the target's own
        // translation curves, so every target is animated (here: held).
        const int target = b.group(targetName, -1, s.look);
        const V3 look = s.look;
        b.animate(target, [look](double) { return look; });
        const int camera = b.camera(s.name, s.from, targetName);
        const double begin = windows[i][0], end = windows[i][1];
        b.animate(camera, route({{begin, s.from}, {end, s.to}}));
    }
    const V3 lights[6] = {{-60, 120, -60},  {-40, 80, -360},  {-50, 90, -560},
                          {420, 150, -520}, {420, 200, -960}, {-40, 100, -1340}};
    for (int i = 0; i < 6; ++i)
        b.camera("Licht" + std::to_string(i + 1), lights[i]);

    b.scene.takes.push_back(b.take);
    std::error_code ec;
    fs::create_directories(fs::path(out).parent_path(), ec);
    std::string error;
    const auto document = buildFbxDocument(b.scene);
    if (!(ascii ? writeFbxAscii(out, document, error) : writeFbxBinary(out, document, error))) {
        std::fprintf(stderr, "build_scene: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

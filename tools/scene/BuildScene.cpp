// Builds the demo's scene file from code:
//   build_scene [--out media/fbx/demoscene.fbx] [--ascii] [--plan top-view.png]
// Same bytes on every run. The plan (parts, places, cameras, times) is in
// media/README.md.
#include "Geometry.h"
#include "PlanPicture.h"
#include "SceneBuilder.h"
#include "Tunnel.h"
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
// The bent tubes: segments along z and sides round. Every vertex is bent
// in the vertex stage of every pass (shadow, normal-depth, velocity, main),
// so the counts are the fewest that follow the curves: a swarm trail
// or head tube (300 baked frames, 400 flight points) gets a ring every
// fourth frame, about every 0.1 s of a member's flight; an arm (a spline
// through 5 points, 20 baked frames) a ring every second frame.
constexpr int splineRings = 75;
constexpr int splineSides = 6;
constexpr int armRings = 10;
constexpr int armSides = 8;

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
    // The demo changes the octopus floor's ambient light through its
    // material, so that floor has a material of its own.
    const int octopusFloor = b.material("krakenboden", t + "floorSlate.jpg");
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

    // The sphere part: the demo hangs nine spheres of radius 3 at y 11.5 over
    // x -21..9, z -151..-113.5; each rests on a cobbled column, on a slate
    // floor.
    const double sphereBottom = 11.5 - 3;
    const int sphereScene = b.group("SphereScene");
    b.mesh("kugelboden", sphereScene, {-6, 0, -132}, floorMesh(80, 80, 8, 4), slate);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double x = -21 + 15 * r, z = -21 + 15 * c + (r == 1 ? 7.5 : 0) - 130;
            b.mesh("sockel" + std::to_string(3 * r + c + 1), sphereScene, {x, sphereBottom / 2, z},
                   boxMesh(2.5, sphereBottom, 2.5), cobbles);
        }
    }
    b.mesh("marmor", sphereScene, {28, 7, -150}, sphereMesh(7, 32, 16), marble);

    // The volume part: the demo draws the head at (0, 12.1, -400); a round
    // stage under it.
    const int volumeScene = b.group("VolumeScene");
    b.mesh("buehne", volumeScene, {0, 0, -400}, floorMesh(70, 70, 8, 3), concrete);
    dome("sky2", volumeScene, {0, 0, -400}, 200);

    // The octopus part: the floor over the physics slab (x -50..50,
    // z -650..-550) up to the tunnel's mouth, which opens at x 19.4 to 21.3 at floor
    // height (the floor and rocks must not reach into the tunnel), the
    // templates of heads (radius 2) and arms (along z).
    const int octopusScene = b.group("OctopusScene");
    b.mesh("boden2", octopusScene, {-16, 0, -600}, floorMesh(68, 100, 10, 5), octopusFloor);
    b.mesh("octopuscenter", octopusScene, {-10, 10, -600}, sphereMesh(2, 20, 10, 1.2), octopusSkin);
    // An arm bends along its spline at its rings (a straight tube can only
    // follow its spline where it has rings).
    b.mesh("octopusarm", octopusScene, {-10, 10, -600}, tubeMesh(0.45, 1.0, armSides, armRings),
           octopusSkin);
    // Rocks round the octopi on the side away from the tunnel.
    for (int i = 0; i < 6; ++i) {
        const double a = pi / 3 + i * (4 * pi / 3) / 5;
        b.mesh("fels" + std::to_string(i + 1), octopusScene,
               {-10 + 42 * std::cos(a), 3, -600 + 42 * std::sin(a)}, boxMesh(7, 6, 9, 2), cobbles,
               {0, i * 37.0, 0});
    }
    dome("sky3", octopusScene, {60, 0, -600}, 230);

    // The tunnel: the vein wall is the physics capsules themselves plus a
    // closed tube around them, so the picture and the collisions agree.
    const int tunnelScene = b.group("TunnelScene");
    FbxMeshData veinWall = innerTubeMesh(tunnelWallFrom, tunnelWallTo, tunnelWallRadius, 32, 12);
    for (const moTunnelCapsule& c : tunnelCapsules)
        appendMesh(veinWall, capsuleMesh(c.radius, c.height, 24, 16), {0, 0, c.degrees},
                   {c.x, c.y, c.z});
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
    // and falls onto the physics slab, whose top is at y -80. Cubes can come
    // to rest anywhere on it; the floor reaches the sky dome's wall (radius
    // 300 round (470, 0, -1030), 289 at the floor's height) all round, so
    // every cube in sight lies on it.
    const int cubeScene = b.group("WuerfelScene");
    b.mesh("wuerfelboden", cubeScene, {473, -80, -1038}, floorMesh(620, 620, 16, 12), plates);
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
        // The head tubes and the swarm trails (which take "spline1"'s mesh)
        // bend along their splines at every ring.
        const int spline = b.mesh("spline" + std::to_string(i + 1), -1, {0, 12.1, -400},
                                  tubeMesh(0.3, 2.0, splineSides, splineRings), plain);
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
        {"Kamera3", orbit(head, 17, 89.7, 112, -90, 120, 2, 6), hold(head)},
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

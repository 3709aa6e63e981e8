// The scene import against the bare reader: a large generated scene file
// (250 nodes, 312,500 triangles, 50 animated nodes) read by Assimp alone and
// imported into an engine scene (reading, conversion, meshes on the device).
// Each against Assimp alone, alternating in rounds; the demo's own scene
// file likewise.
//   import_bench
#include "BenchSupport.h"
#include "app/moWindow.h"
#include "core/moFramework.h"
#include "core/moResourceManagers.h"
#include "fbx/FbxScene.h"
#include "fbx/FbxWriter.h"
#include "import/moCmdLoadFBXScene.h"
#include "import/moFbxFile.h"
#include "import/moFbxMaterials.h"
#include "render/device/moDevice.h"
#include "scene/moScene.h"
#include "support/ReleaseManagedObjects.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

moWindow* window = nullptr;
BenchFramework framework;
std::string sceneFile;

// A wavy grid of n x n quads.
FbxMeshData grid(int n, double phase) {
    FbxMeshData mesh;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            const double h = 0.2 * std::sin(x * 0.4 + phase) * std::cos(y * 0.3);
            mesh.controlPoints.push_back({x * 0.1, h, y * 0.1});
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            mesh.polygons.push_back({a, a + n + 1, a + n + 2, a + 1});
            for (int corner : {a, a + n + 1, a + n + 2, a + 1}) {
                mesh.normals.push_back({0, 1, 0});
                mesh.uvs.push_back(
                    {(corner % (n + 1)) / double(n), (corner / (n + 1)) / double(n)});
            }
        }
    }
    return mesh;
}

void writeScene(const std::string& path) {
    FbxSceneData data;
    data.materials.push_back({"plain", "", "", ""});
    FbxTakeData take{"take", 10.0, {}};
    for (int i = 0; i < 250; ++i) {
        FbxModelData m;
        m.name = "node" + std::to_string(i);
        m.parent = i < 10 ? -1 : i % 10; // ten groups
        m.kind = FbxModelData::Kind::mesh;
        m.translation = {double(i % 17), double(i / 17), 0.0};
        m.mesh = grid(25, i * 0.1);
        m.material = 0;
        data.models.push_back(std::move(m));
        if (i % 5 == 0) {
            FbxModelAnimation a;
            a.model = i;
            for (int f = 0; f < 240; ++f) {
                a.frames.push_back(f);
                const float v[9] = {float(f) * 0.1f, 0, 0, 0, float(f), 0, 1, 1, 1};
                for (int c = 0; c < 9; ++c)
                    a.values[static_cast<std::size_t>(c)].push_back(v[c]);
            }
            take.models.push_back(std::move(a));
        }
    }
    data.takes.push_back(std::move(take));
    std::string error;
    if (!writeFbxBinary(path, buildFbxDocument(data), error))
        std::fprintf(stderr, "import_bench: %s\n", error.c_str());
}

// The demo's own scene file with its textures, as the program's second
// frame imports it (run from the source folder, where media/ lies).
const std::string demoScene = "media/fbx/demoscene.fbx";

void assimpRead(const std::string& file) {
    Assimp::Importer importer;
    benchmark::DoNotOptimize(importer.ReadFile(file, aiProcess_Triangulate));
}

enum class Ours { plainData, wholeImport };

// Ours against Assimp's bare ReadFile of the same file, alternating in
// rounds: our reader alone (Assimp plus the copy into plain data), or the
// whole import into a fresh scene with meshes and textures on the device.
void Import(benchmark::State& state, const std::string* file, Ours what) {
    if (!fs::exists(*file)) {
        state.SkipWithError(("no " + *file + " (build the scene_file target)").c_str());
        return;
    }
    const auto device = framework.hostDevice(state, window, 64, 64);
    if (!device)
        return;
    bool imported = true;
    auto ours = [&] {
        if (what == Ours::plainData) {
            moFbxFile fbx;
            std::string error;
            imported &= fbx.open(*file, error);
            benchmark::DoNotOptimize(fbx.getRoot().children.size());
            return;
        }
        {
            moScene scene;
            moCmdLoadFBXScene command;
            command.setFileName(*file);
            command.setScene(&scene);
            command.execute();
            device->finish();
            imported &= !scene.getRootNode()->getChildren().empty();
        }
        releaseManagedObjects();
    };
    auto reference = [&] { assimpRead(*file); };
    for (auto _ : state)
        reportRounds(state, compareInRounds(10, 1, ours, reference));
    if (!imported)
        state.SkipWithError("scene not imported");
    setFramework(nullptr);
}

void rounds(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK_CAPTURE(Import, generated_plainData, &sceneFile, Ours::plainData)->Apply(rounds);
BENCHMARK_CAPTURE(Import, generated_whole, &sceneFile, Ours::wholeImport)->Apply(rounds);
BENCHMARK_CAPTURE(Import, demo_plainData, &demoScene, Ours::plainData)->Apply(rounds);
BENCHMARK_CAPTURE(Import, demo_whole, &demoScene, Ours::wholeImport)->Apply(rounds);

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<moWindow> benchWindow = openBenchWindow("import_bench", 64, 64);
    if (!benchWindow)
        return 1;
    window = benchWindow.get();
    const fs::path dir = fs::temp_directory_path() / ("import_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    sceneFile = (dir / "large.fbx").string();
    writeScene(sceneFile);
    std::printf("scene file: %.1f MB\n", static_cast<double>(fs::file_size(sceneFile)) / 1e6);
    // A copy for timing the program's start-up with it (see bench/README.md).
    if (const char* copy = std::getenv("MORROWLIGHT_BENCH_SCENE_COPY"))
        fs::copy_file(sceneFile, copy, fs::copy_options::overwrite_existing);
    // The demo scene's paths (media/...) are relative to the source folder.
    std::error_code ec;
    fs::current_path(MORROWLIGHT_SOURCE_DIR, ec);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(dir);
    return 0;
}

// What the passes of a lit scene cost: the gallery scene at 640 x 360 drawn
// with one pass at a time added to the main pass. A pass's cost is its
// configuration's median frame minus the main-only median.
//   gallery_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include "BenchSupport.h"
#include "app/moWindow.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "gallery/GalleryScene.h"
#include "render/device/moDevice.h"
#include "support/ReleaseManagedObjects.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Times whole gallery frames under six sets of pass options, each as its own benchmark. main opens
// the window and makes a scratch folder before the benchmarks run, since each run builds its scene
// from that folder and draws on a device obtained through the shared framework. Every run frees
// its scene and managed objects again, so that the next one starts afresh.
constexpr int benchWidth = 640, benchHeight = 360;

moWindow* window = nullptr;
BenchFramework framework;
fs::path scratch; // the scene's texture files

// Builds a new scene for the given options and times frame plus GPU wait.
void BM_GalleryFrame(benchmark::State& state, GalleryScene::Options options) {
    const auto device = framework.hostDevice(state, window, benchWidth, benchHeight);
    if (!device)
        return;
    // These globals are set before the scene is built, so that its constructor already finds the
    // bench size.
    screenWidth = benchWidth;
    screenHeight = benchHeight;
    {
        GalleryScene gallery(scratch, options);
        for (int i = 0; i < 3; ++i) // shaders linked, maps made
            gallery.frame();
        // Without this wait, GPU work left from the warm-up frames would be counted in the first
        // timed one.
        device->finish();
        for (auto _ : state) {
            gallery.frame();
            device->finish();
        }
    }
    // Must follow the scope above, whose end destroys the scene.
    releaseManagedObjects();
    setFramework(nullptr);
}

// The flags are positional: shadow, cube maps, normal and depth, velocity. Reordering the members
// of Options would silently change what each name measures.
constexpr GalleryScene::Options mainOnly{false, false, false, false};
constexpr GalleryScene::Options withShadow{true, false, false, false};
constexpr GalleryScene::Options withCubeMaps{false, true, false, false};
constexpr GalleryScene::Options withNormalDepth{false, false, true, false};
constexpr GalleryScene::Options withVelocity{false, false, false, true};
constexpr GalleryScene::Options everything{true, true, true, true};

BENCHMARK_CAPTURE(BM_GalleryFrame, main, mainOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GalleryFrame, main_shadow, withShadow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GalleryFrame, main_cube_maps, withCubeMaps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GalleryFrame, main_normal_depth, withNormalDepth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GalleryFrame, main_velocity, withVelocity)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GalleryFrame, everything, everything)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<moWindow> benchWindow =
        openBenchWindow("gallery_bench", benchWidth, benchHeight);
    if (!benchWindow)
        return 1;
    // A plain pointer; benchWindow keeps ownership and outlives the benchmarks.
    window = benchWindow.get();
    fs::current_path(MORROWLIGHT_SOURCE_DIR); // effects/ lives there
    // The process id keeps two simultaneous runs out of each other's folder.
    scratch = fs::temp_directory_path() / ("gallery_bench_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch);
    return 0;
}

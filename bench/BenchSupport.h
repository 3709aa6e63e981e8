#pragma once

// What the benchmark programs share: a headless window for the device, a
// framework that hosts it, side-by-side timing in alternating rounds, and
// the floors' shader linking.
#include "app/moWindow.h"
#include "core/moFramework.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moFragmentLinker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A headless window of the given size, or null after a message naming the
// program and the reason.
inline std::unique_ptr<moWindow> openBenchWindow(const char* program, int width, int height) {
    auto window = std::make_unique<moWindow>();
    moWindowSettings settings;
    settings.title = program;
    settings.width = width;
    settings.height = height;
    settings.headless = true;
    std::string error;
    if (!window->open(settings, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return nullptr;
    }
    return window;
}

// The main of a benchmark program that draws: opens its headless window
// (exit 1 when it cannot), points `window` at it, works from `directory` when
// one is given (where effects/ and media/ are), and runs the benchmarks.
inline int runDrawingBenchmarks(int argc, char** argv, const char* program, int width, int height,
                                moWindow*& window, const char* directory) {
    const std::unique_ptr<moWindow> benchWindow = openBenchWindow(program, width, height);
    if (!benchWindow)
        return 1;
    window = benchWindow.get();
    if (directory != nullptr)
        std::filesystem::current_path(directory);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}

// Hosts a benchmark's device; message boxes go to stderr.
struct BenchFramework : moFramework {
    moDevice* getDevice() override { return device; }
    void requestClose() override {}
    void showMessageBox(std::string_view text, std::string_view caption) override {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    }
    moDevice* device = nullptr;

    // Creates a device on the window and makes this the framework that hosts
    // it, so that engine code finds it; null, with the benchmark skipped and
    // the reason given, when the device cannot be made.
    std::unique_ptr<moDevice> hostDevice(benchmark::State& state, moWindow* window, int width,
                                         int height) {
        auto made = std::make_unique<moDevice>(width, height, window);
        std::string error;
        if (!made->create(error)) {
            state.SkipWithError(error.c_str());
            return nullptr;
        }
        device = made.get();
        setFramework(this);
        return made;
    }
};

// Side-by-side timing that a noisy machine cannot tilt: the two sides run
// alternately in rounds (A, B, A, B ...), each round timing `calls` calls of
// each side; the answer is the median of the per-round ratios A / B with
// the lowest and highest ratio, and each side's median time per call.
struct RoundsResult {
    double ratio = 0.0, lowest = 0.0, highest = 0.0;
    double medianA = 0.0, medianB = 0.0; // seconds per call
};

template <class A, class B> RoundsResult compareInRounds(int rounds, int calls, A&& a, B&& b) {
    using clock = std::chrono::steady_clock;
    auto time = [&](auto& side) {
        const auto start = clock::now();
        for (int i = 0; i < calls; ++i)
            side();
        return std::chrono::duration<double>(clock::now() - start).count() / calls;
    };
    std::vector<double> ratios, timesA, timesB;
    for (int r = 0; r < rounds; ++r) {
        const double ta = time(a);
        const double tb = time(b);
        timesA.push_back(ta);
        timesB.push_back(tb);
        ratios.push_back(ta / tb);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    };
    RoundsResult result;
    result.ratio = median(ratios);
    result.lowest = *std::min_element(ratios.begin(), ratios.end());
    result.highest = *std::max_element(ratios.begin(), ratios.end());
    result.medianA = median(timesA);
    result.medianB = median(timesB);
    return result;
}

// Puts a rounds result on a benchmark's line: our time per call as the
// measured time, the floor's time and the ratio with its spread as counters.
inline void reportRounds(benchmark::State& state, const RoundsResult& result) {
    state.SetIterationTime(result.medianA);
    state.counters["floor_ms"] = result.medianB * 1e3;
    state.counters["ratio"] = result.ratio;
    state.counters["ratio_low"] = result.lowest;
    state.counters["ratio_high"] = result.highest;
}

// One shader stage linked from a fragment of effect text through the device
// layer (the floors' own shaders); the caller releases both.
struct BenchStage {
    moDeviceShader* shader = nullptr;
    moConstantTable* table = nullptr;
};

inline BenchStage linkBenchStage(moDevice* device, const char* effect, const char* fragment,
                                 const char* profile) {
    BenchStage stage;
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    if (moGatherFragments(effect, "bench.fx", &buffer, &errors) != D3D_OK) {
        std::fprintf(stderr, "bench: %s\n", errors.c_str());
        return stage;
    }
    moFragmentLinker* linker = nullptr;
    moCreateFragmentLinker(device, 0, &linker);
    linker->AddFragments(buffer);
    moFragmentHandle handle = linker->GetFragmentHandleByName(fragment);
    moShaderCode* code = nullptr;
    if (linker->LinkShader(profile, 0, &handle, 1, &code, &errors) == D3D_OK) {
        stage.table = moConstantTable::create(code);
        if (std::string(profile) == "vs_3_0")
            device->CreateVertexShader(code, &stage.shader);
        else
            device->CreatePixelShader(code, &stage.shader);
        code->Release();
    } else {
        std::fprintf(stderr, "bench: %s\n", errors.c_str());
    }
    linker->Release();
    buffer->Release();
    return stage;
}

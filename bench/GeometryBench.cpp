// The head and the tubes: loading the head data set (read, gradients,
// texture); the volume's two passes at 640 x 360 against the floor of a
// full-screen ray march with the same step count through our device layer;
// baking the demo's tubes per frame, with heap allocations per steady frame.
//   geometry_bench [--benchmark_filter=Tube]
#include "BenchSupport.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "geometry/moVolume.h"
#include "math/moPathSpline.h"
#include "math/moSpline.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/device/moFragmentLinker.h"
#include "render/moMaterialVolume.h"
#include "render/moScreenQuads.h"
#include "render/moTexture.h"
#include "scene/moStdTransformation.h"
#include "support/CountingAllocator.h"
#include "support/PictureRig.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int passWidth = 640, passHeight = 360;
moWindow* window = nullptr;

void BM_HeadLoad(benchmark::State& state) {
    BenchFramework framework;
    const auto device = framework.hostDevice(state, window, 64, 64);
    if (!device)
        return;
    for (auto _ : state) {
        {
            moVolume head;
            device->finish();
        }
        state.PauseTiming();
        releaseManagedObjects(); // so that the next one reads the file again
        state.ResumeTiming();
    }
    setFramework(nullptr);
}

// The floor: a back-face pass into a float target and a full-screen march of
// the same step count, two texture reads a step, blended over the picture.
const char* floorEffect = R"(
#fragment floorVS
void floorVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
}
#fragment floorBackPS
void floorBackPS(inout PSState s) { s.outColor[0] = vec4(s.tex[0].xy, 1.0, 1.0); }
#fragment floorMarchPS
uniform sampler3D densityTex;
uniform sampler2D transferTex;
uniform sampler2D backfaceTex;
void floorMarchPS(inout PSState s) {
    vec3 exit = texture(backfaceTex, s.tex[0].xy).xyz;
    vec3 entry = vec3(s.tex[0].xy, 0.0);
    vec3 step = (exit - entry) / 64.0;
    vec4 sum = vec4(0.0);
    vec3 p = entry;
    for (int i = 0; i < 64; ++i) {
        vec4 colour = texture(transferTex, vec2(texture(densityTex, p).r, 0.5));
        sum.rgb += (1.0 - sum.a) * colour.a * colour.rgb;
        sum.a += (1.0 - sum.a) * colour.a;
        p += step;
    }
    s.outColor[0] = sum;
}
)";

void BM_VolumePasses(benchmark::State& state) {
    RecordingFramework framework;
    setFramework(&framework);
    {
        PictureRig rig(passWidth, passHeight, window, framework);
        if (!rig.ready()) {
            state.SkipWithError(rig.error.c_str());
            return;
        }
        moDevice* device = rig.getDevice();
        moVolume head;
        moStdTransformation place;
        head.setTransformation(&place);
        head.setSize(moVec3(7, 7, 7));
        rig.scene.getRootNode()->addChild(&head);
        rig.start();
        rig.look(moVec3(0, 0, -7.5f), moVec3(0, 0, 0)); // the box fills the view

        auto* material = static_cast<moMaterialVolume*>(head.getMaterial());
        moTexture* back = textureManager.manageObject(new moTexture());
        back->create(moMaterialVolume::backFaceSize, moMaterialVolume::backFaceSize, 1,
                     D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT);
        const BenchStage vs = linkBenchStage(device, floorEffect, "floorVS", "vs_3_0");
        const BenchStage backPs = linkBenchStage(device, floorEffect, "floorBackPS", "ps_3_0");
        const BenchStage marchPs = linkBenchStage(device, floorEffect, "floorMarchPS", "ps_3_0");
        moMesh* quad = moScreenQuads::full();
        auto floorFrame = [&] {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            moDeviceSurface* screen = nullptr;
            device->GetRenderTarget(0, &screen);
            device->SetRenderTarget(0, back->getSurface());
            device->SetVertexShader(vs.shader);
            device->SetPixelShader(backPs.shader);
            quad->draw();
            device->SetRenderTarget(0, screen);
            screen->Release();
            device->SetPixelShader(marchPs.shader);
            device->SetTexture(marchPs.table->GetSamplerIndex("densityTex"),
                               material->getDensityTexture());
            device->SetTexture(marchPs.table->GetSamplerIndex("transferTex"),
                               material->getTransferTexture()->getTexture());
            device->SetTexture(marchPs.table->GetSamplerIndex("backfaceTex"), back->getTexture());
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            quad->draw();
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            device->finish();
        };
        auto ourFrame = [&] {
            runProgramFrame(rig.scene);
            device->finish();
        };
        for (auto _ : state)
            reportRounds(state, compareInRounds(10, 3, ourFrame, floorFrame));
        for (BenchStage stage : {vs, backPs, marchPs}) {
            moSafeRelease(stage.shader);
            moSafeRelease(stage.table);
        }
    }
    setFramework(nullptr);
}

// A spline of `points` control points along a gentle helix.
void fillSpline(moSpline& spline, int points) {
    for (int i = 0; i < points; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(points - 1);
        moSplineControlPoint p;
        p.parameter = t;
        p.position.set(10.0f * std::cos(6.0f * t), 5.0f * t, 10.0f * std::sin(6.0f * t));
        spline.addControlPoint(p);
    }
}

// Bakes `tubes` tubes of `slices` slices along splines of `points` points,
// as the scene's update queue does every frame.
void BM_TubeBake(benchmark::State& state) {
    const int tubes = static_cast<int>(state.range(0));
    const int slices = static_cast<int>(state.range(1));
    const int points = static_cast<int>(state.range(2));
    BenchFramework framework;
    const auto device = framework.hostDevice(state, window, 64, 64);
    if (!device)
        return;
    {
        moScene scene;
        runSceneFrame(scene); // the current scene
        std::vector<std::unique_ptr<moSpline>> splines;
        std::vector<std::unique_ptr<moRenderableSplineTubeMesh>> nodes;
        for (int i = 0; i < tubes; ++i) {
            splines.push_back(std::make_unique<moSpline>());
            fillSpline(*splines.back(), points);
            nodes.push_back(std::make_unique<moRenderableSplineTubeMesh>());
            nodes.back()->setSpline(splines.back().get());
            nodes.back()->setSliceCount(slices);
            nodes.back()->prepareFrameTexture();
            nodes.back()->startCalculating();
        }
        for (int warm = 0; warm < 3; ++warm)
            runSceneFrame(scene);
        device->finish();
        const long before = allocationCount.load();
        for (auto _ : state) {
            runSceneFrame(scene);
            device->finish();
        }
        state.counters["allocs_per_frame"] = static_cast<double>(allocationCount.load() - before) /
                                             static_cast<double>(state.iterations());
        for (auto& node : nodes)
            node->stopCalculating();
        runSceneFrame(scene);
    }
    releaseManagedObjects();
    setFramework(nullptr);
}

BENCHMARK(BM_HeadLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VolumePasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The demo's tubes: head paths (3 x 300 slices; paths of a few thousand
// points after 20 s), octopus arms (120 x 20 along 5 bodies), swarm trails
// (25 x 300 along 400 points).
BENCHMARK(BM_TubeBake)
    ->Args({3, 300, 4000})
    ->Args({120, 20, 5})
    ->Args({25, 300, 400})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runDrawingBenchmarks(argc, argv, "geometry_bench", passWidth, passHeight, window,
                                MORROWLIGHT_SOURCE_DIR); // effects/ and media/
}

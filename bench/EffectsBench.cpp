// Each screen effect's pass at 1024 x 768 and 640 x 360 against the floor: a
// pass of the letterbox quad through our device layer with a shader that
// makes the same number of texture reads into a target of the same size,
// alternating in rounds. The fade's floor is one blended colour pass.
//   effects_bench
#include "BenchSupport.h"
#include "behaviour/moFade.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moPEDepthMotion.h"
#include "render/moPEDirt.h"
#include "render/moPEEndEffect.h"
#include "render/moPEssao.h"
#include "render/moScreenQuads.h"
#include "render/moStandardSchema.h"
#include "render/moTexture.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

moWindow* window = nullptr;

enum class Effect { ssao, motionBlur, dirt, endEffect, fade };

// Texture reads per pixel of each effect's shader.
int readsOf(Effect effect) {
    // The count sets how many reads floorEffect writes into the floor's shader, so it has to
    // follow any change to an effect's shader; a stale count skews the ratio.
    switch (effect) {
    case Effect::ssao:
        return 39; // source, depth, 4 neighbours, random normal, 32 samples
    case Effect::motionBlur:
        return 14; // two velocities, 12 samples
    case Effect::dirt:
        return 2;
    case Effect::endEffect:
        return 7; // 4 pressure, source, ink, end image
    case Effect::fade:
        return 0;
    }
    return 0;
}

// Writes the reads out one by one instead of looping. The sum starts from `color`, which is why it
// is divided by reads + 1: two reads give a division by 3.0. With no reads the result is `color`
// itself and `source` goes unused.
std::string floorEffect(int reads) {
    std::string text =
        "#fragment floorVS\nvoid floorVS(inout VSState s) {\n"
        "    s.outPosition = vec4(s.position, 1.0);\n    s.outTex[0] = s.tex[0];\n}\n"
        "#fragment floorPS\nuniform sampler2D source;\nuniform vec4 color;\n"
        "void floorPS(inout PSState s) {\n    vec4 sum = color;\n";
    // Reads spread over a disc of up to 16 pixels (at 1024 wide), as the
    // effects' samples are.
    for (int i = 0; i < reads; ++i) {
        // The angle completes a turn after 32 reads and the radius repeats every 8, so read 32
        // falls on read 0 again. Of the 39 reads for ambient occlusion, the last 7 repeat the
        // first 7 positions.
        const double a = 0.19634954 * i, r = 0.002 * (i % 8 + 1);
        text += "    sum += texture(source, s.tex[0].xy + vec2(" + std::to_string(r * std::cos(a)) +
                ", " + std::to_string(r * std::sin(a)) + "));\n";
    }
    text += "    s.outColor[0] = sum / " + std::to_string(reads + 1) + ".0;\n}\n";
    return text;
}

// Sets up all the effects on one scene, then times only `which` against its floor. The inner block
// ends the life of the scene and the effects before the managed objects are released, and the
// device outlives both.
void BM_Effect(benchmark::State& state, Effect which) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    BenchFramework framework;
    const auto device = framework.hostDevice(state, window, w, h);
    if (!device)
        return;
    // Set before the scene and the targets are made: createRenderTarget is given a format but no
    // size.
    screenWidth = w;
    screenHeight = h;
    frameTime = 1.0f / 30.0f;
    {
        moScene scene;
        runSceneFrame(scene); // the current scene
        moCamera camera;
        moMatrix projection;
        dx::matrixPerspectiveFovLH(&projection.matrix, 0.8f, static_cast<float>(w) / h, 1.0f,
                                   500.0f);
        camera.setProjectionMatrix(projection);
        moStandardSchema schema;
        schema.setCamera(&camera);
        scene.setSchema(&schema);
        moPEssao ssao;
        moPEDepthMotion blur;
        moPEDirt dirt;
        moPEEndEffect end;
        moFade fade;
        moMaterialDepthMotion motion;
        moManager::getInstance()->initialize();
        moTexture* source = createRenderTarget(D3DFMT_A8R8G8B8);
        moTexture* target = createRenderTarget(D3DFMT_A8R8G8B8);
        moTexture* depth = createRenderTarget(D3DFMT_R32F);
        moTexture* pressure = textureManager.manageObject(new moTexture());
        pressure->create(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
        moDevice* d = device.get();
        // Gives the two images that the passes read a defined, uniform content before the first
        // read.
        for (moTexture* t : {source, depth}) {
            d->SetRenderTarget(0, t->getSurface());
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff5a4030u, 1.0f, 0);
        }
        ssao.setNormalDepthTexture(depth);
        blur.setMaterial(&motion);
        end.setDisTexture(pressure);
        end.setInkTexture(source);
        end.setEndTexture(source);
        // The fade is not in this list and gets no source or target here; it draws into whatever
        // target is set, which `ours` sees to.
        moAPostEffect* effects[] = {&ssao, &blur, &dirt, &end};
        for (moAPostEffect* effect : effects) {
            effect->setSourceTexture(source->getTexture());
            effect->setTarget(target->getSurface(), false);
        }
        fade.setDuration(1000.0f);

        const int reads = readsOf(which);
        const std::string text = floorEffect(reads);
        const BenchStage vs = linkBenchStage(d, text.c_str(), "floorVS", "vs_3_0");
        const BenchStage ps = linkBenchStage(d, text.c_str(), "floorPS", "ps_3_0");
        moMesh* quad = moScreenQuads::letterbox();
        // One timed call of the engine's own pass. Emptying the scene's queues is part of the
        // measured time and keeps calls from piling up work in them. Both lambdas end with
        // finish(), so each side's time includes its own drawing.
        auto ours = [&] {
            d->SetRenderTarget(0, target->getSurface());
            switch (which) {
            case Effect::ssao:
                ssao.execute();
                break;
            case Effect::motionBlur:
                blur.execute();
                break;
            case Effect::dirt:
                dirt.execute();
                break;
            case Effect::endEffect:
                end.execute();
                break;
            case Effect::fade:
                fade.execute();
                break;
            }
            scene.resetQueues();
            d->finish();
        };
        auto floor = [&] {
            d->SetRenderTarget(0, target->getSurface());
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            d->SetVertexShader(vs.shader);
            d->SetPixelShader(ps.shader);
            // The fade's floor blends over what the target already holds, so it skips the clear
            // that the other floors do. Blending goes off again afterwards, so that it does not
            // carry over into the next pass.
            if (which == Effect::fade) {
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
                d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                moScreenQuads::full()->draw();
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            } else {
                d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
                // The table is null when the shader did not link, and the sampler can be absent
                // from the table; in either case the texture setup is skipped.
                if (ps.table != nullptr) {
                    const std::uint32_t stage = ps.table->GetSamplerIndex("source");
                    if (stage != moConstantTable::noSampler) {
                        // Ambient occlusion reads mostly the float depth image.
                        d->SetTexture(stage, which == Effect::ssao ? depth->getTexture()
                                                                   : source->getTexture());
                        // The filtering most of the effect's reads have.
                        const std::uint32_t filter =
                            which == Effect::dirt ? D3DTEXF_POINT : D3DTEXF_LINEAR;
                        d->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
                        d->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
                        d->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
                    }
                }
                quad->draw();
            }
            // Undoes the depth setting made at the top, so that the next call of `ours` does not
            // inherit it.
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->finish();
        };
        // One untimed call of each side first, so that first-use costs stay out of the rounds.
        ours();
        floor();
        // 10 rounds of 3 calls, 30 timed calls per side. With an even number of rounds, the median
        // ratio is the mean of the two middle ones.
        for (auto _ : state)
            reportRounds(state, compareInRounds(10, 3, ours, floor));
        state.counters["reads"] = reads;
        // `stage` is a copy, so vs and ps still hold the old pointers afterwards; `floor` must not
        // be called from here on.
        for (BenchStage stage : {vs, ps}) {
            moSafeRelease(stage.shader);
            moSafeRelease(stage.table);
        }
    }
    // Managed textures are released while the device still exists. The framework is a local
    // object, so the global pointer to it is cleared before it goes out of scope.
    releaseManagedObjects();
    setFramework(nullptr);
}

// Manual time and a single iteration, because compareInRounds does its own repetition and
// reportRounds supplies the time to show.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 768})
        ->Args({640, 360})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Effect, ssao, Effect::ssao)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Effect, motionBlur, Effect::motionBlur)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Effect, dirt, Effect::dirt)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Effect, endEffect, Effect::endEffect)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Effect, fade, Effect::fade)->Apply(sizes);

} // namespace

// The window has the larger of the two benchmark sizes. The working directory is changed because
// the effects load their files by relative path.
int main(int argc, char** argv) {
    return runDrawingBenchmarks(argc, argv, "effects_bench", 1024, 768, window,
                                MORROWLIGHT_SOURCE_DIR); // effects/ and media/
}

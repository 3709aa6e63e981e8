// The floor for frame budgets: typical passes through the device layer and the
// same passes in plain OpenGL, alternating in rounds, with the median ratio
// and its spread.
//   device_bench
#include "BenchSupport.h"
#include "app/moWindow.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceBuffer.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moFragmentLinker.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Set by runDrawingBenchmarks before the benchmarks run and null again afterwards, so a
// DeviceScene can be built only from inside a benchmark.
moWindow* window = nullptr;

// The quad is already in clip space, so quadVS passes positions through. In taps32PS the angle
// step times 32 is one full turn, while the radius cycles through 0.002 to 0.016 every 8 taps: tap
// 9 lies at about 1.77 radians and 0.004 from the centre.
const char* effect = R"(
#fragment quadVS
void quadVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
}
#fragment texturePS
uniform sampler2D source;
void texturePS(inout PSState s) { s.outColor[0] = texture(source, s.tex[0].xy); }
#fragment taps32PS
uniform sampler2D source;
void taps32PS(inout PSState s) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 32; ++i) {
        float a = float(i) * 0.19634954;
        sum += texture(source, s.tex[0].xy + vec2(cos(a), sin(a)) * (0.002 * float(i % 8 + 1)));
    }
    s.outColor[0] = sum / 32.0;
}
)";

// The same passes written directly against GL.
const char* plainVertex = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 4) in vec2 uv;
out vec2 texcoord;
void main() { gl_Position = vec4(position, 1.0); texcoord = uv; }
)";
const char* plainTexture = R"(#version 450 core
in vec2 texcoord;
out vec4 colour;
uniform sampler2D source;
void main() { colour = texture(source, texcoord); }
)";
// Has to keep the tap count, angles and radii of taps32PS; otherwise the ratio would compare
// different shader work.
const char* plainTaps = R"(#version 450 core
in vec2 texcoord;
out vec4 colour;
uniform sampler2D source;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 32; ++i) {
        float a = float(i) * 0.19634954;
        sum += texture(source, texcoord + vec2(cos(a), sin(a)) * (0.002 * float(i % 8 + 1)));
    }
    colour = sum / 32.0;
}
)";

// 20 bytes without padding: position at 0, uv at 12. The vertex format and stride in DeviceScene
// and the attribute offsets in PlainScene both depend on this layout.
struct Vertex {
    float x, y, z, u, v;
};
// Two triangles that cover the whole of clip space, with v = 0 at the top edge (y = 1) and 1 at
// the bottom. Both scenes upload this same array.
const Vertex quad[6] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
                        {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};

enum class Pass { clear, texturedQuad, taps32, grid100 };

// Everything one benchmark needs on the device side.
struct DeviceScene {
    // Owns the device; the raw pointers below are counted references that the destructor releases
    // while the device still exists.
    std::unique_ptr<moDevice> device;
    moDeviceShader *vs = nullptr, *ps = nullptr;
    moConstantTable* table = nullptr;
    moDeviceTexture* source = nullptr;
    // A pair, because each grid100 draw reads one texture while it renders into the other.
    moDeviceTexture* grid[2] = {nullptr, nullptr};
    moDeviceSurface* gridSurface[2] = {nullptr, nullptr};
    moDeviceSurface* backBuffer = nullptr;
    moDeviceVertexBuffer* vb = nullptr;

    // Builds everything frame() uses: the shaders, the textures, the quad and the fixed state.
    // `pixelFragment` must name a pixel fragment in `effect`, and that fragment needs a sampler
    // called "source", which frame() looks up.
    DeviceScene(int w, int h, const char* pixelFragment) {
        device = std::make_unique<moDevice>(w, h, window);
        std::string error;
        device->create(error);
        moFragmentBuffer* buffer = nullptr;
        moGatherFragments(effect, "bench.fx", &buffer, &error);
        moFragmentLinker* linker = nullptr;
        moCreateFragmentLinker(device.get(), 0, &linker);
        linker->AddFragments(buffer);
        const moFragmentHandle v = linker->GetFragmentHandleByName("quadVS");
        const moFragmentHandle p = linker->GetFragmentHandleByName(pixelFragment);
        moShaderCode* code = nullptr;
        linker->LinkShader("vs_3_0", 0, &v, 1, &code, &error);
        device->CreateVertexShader(code, &vs);
        code->Release();
        // `code` is reused for the pixel stage once the vertex code is released. The constant
        // table comes from this second code, since the sampler belongs to the pixel shader, and
        // has to be made before the code is released.
        linker->LinkShader("ps_3_0", 0, &p, 1, &code, &error);
        device->CreatePixelShader(code, &ps);
        table = moConstantTable::create(code);
        code->Release();
        linker->Release();
        buffer->Release();
        device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source);
        for (int i = 0; i < 2; ++i) {
            device->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                  D3DPOOL_DEFAULT, &grid[i]);
            grid[i]->GetSurfaceLevel(0, &gridSurface[i]);
        }
        device->GetRenderTarget(0, &backBuffer);
        device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1,
                                   D3DPOOL_DEFAULT, &vb);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        // Format, stream and depth state are set once here; frame() does not set them again, so
        // whatever changes them on this device must put them back. Depth testing is off to match
        // the plain scene.
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    // Unbinds the stream, texture and shaders and puts the back buffer back as target before
    // releasing them, so that nothing is released while still bound. The device goes last, after
    // its resources.
    ~DeviceScene() {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetTexture(0, nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetRenderTarget(0, backBuffer);
        for (int i = 0; i < 2; ++i) {
            gridSurface[i]->Release();
            grid[i]->Release();
        }
        for (moDeviceResource* r :
             std::initializer_list<moDeviceResource*>{vs, ps, table, source, backBuffer, vb})
            r->Release();
        device.reset();
    }
    // Draws one pass and waits for it. The sampler lookup by name is inside the timed call, so it
    // counts towards the device layer's cost.
    void frame(Pass pass) {
        const std::uint32_t stage = table->GetSamplerIndex("source");
        switch (pass) {
        case Pass::clear:
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            break;
        case Pass::texturedQuad:
        case Pass::taps32:
            device->SetVertexShader(vs);
            device->SetPixelShader(ps);
            device->SetTexture(stage, source);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
            break;
        case Pass::grid100:
            device->SetVertexShader(vs);
            device->SetPixelShader(ps);
            // Ping-pong: i = 0 renders into grid 0 and reads grid 1, i = 1 the other way round. On
            // a switch, the new target is still bound as the previous draw's texture, so
            // SetTexture has to follow before the draw.
            for (int i = 0; i < 100; ++i) {
                device->SetRenderTarget(0, gridSurface[i % 2]);
                device->SetTexture(stage, grid[(i + 1) % 2]);
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
            }
            // Unbinds the last texture read and returns to the back buffer, so the next frame does
            // not start with a grid texture bound or a grid surface as target.
            device->SetTexture(stage, nullptr);
            device->SetRenderTarget(0, backBuffer);
            break;
        }
        // Waits until the GPU has finished. Without it the CPU clock would measure little more
        // than the submission of commands, and work could spill over into the other side's time.
        glFinish();
    }
};

// Compiles and links a single stage into a separable program, the kind glUseProgramStages accepts.
// The two stages meet in the pipeline, where `texcoord` is matched by name.
GLuint compile(GLenum type, const char* source) {
    return glCreateShaderProgramv(type, 1, &source);
}

// The same passes in plain GL, sharing nothing with the device layer.
struct PlainScene {
    int w, h;
    GLuint vertexProgram, pixelProgram, pipeline, vao, vbo, source, framebuffer, depth;
    GLuint grid[2], gridFramebuffer[2];

    // Only taps32 gets the 32-tap shader. The other passes share the single-read one, and clear
    // draws nothing with it. This choice has to agree with pixelFragmentOf, which picks the device
    // side's shader.
    PlainScene(int width, int height, Pass pass) : w(width), h(height) {
        vertexProgram = compile(GL_VERTEX_SHADER, plainVertex);
        pixelProgram = compile(GL_FRAGMENT_SHADER, pass == Pass::taps32 ? plainTaps : plainTexture);
        glCreateProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
        glCreateBuffers(1, &vbo);
        glNamedBufferStorage(vbo, sizeof quad, quad, 0);
        glCreateVertexArrays(1, &vao);
        // Attributes 0 and 4 are the locations declared in plainVertex. Both read from binding 0:
        // three floats at the start of a Vertex and two floats 12 bytes in, after x, y and z.
        glEnableVertexArrayAttrib(vao, 0);
        glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao, 0, 0);
        glEnableVertexArrayAttrib(vao, 4);
        glVertexArrayAttribFormat(vao, 4, 2, GL_FLOAT, GL_FALSE, 12);
        glVertexArrayAttribBinding(vao, 4, 0);
        glVertexArrayVertexBuffer(vao, 0, vbo, 0, sizeof(Vertex));
        glCreateTextures(GL_TEXTURE_2D, 1, &source);
        glTextureStorage2D(source, 1, GL_RGBA8, w, h);
        // The device's default sampling: point filtering, no mipmaps.
        glTextureParameteri(source, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(source, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCreateRenderbuffers(1, &depth);
        glNamedRenderbufferStorage(depth, GL_DEPTH24_STENCIL8, w, h);
        GLuint colour = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &colour);
        glTextureStorage2D(colour, 1, GL_RGBA8, w, h);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, colour, 0);
        glNamedFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       depth);
        // Same size, float format and point filtering as the device scene's grid pair, so that
        // both sides move the same amount of data.
        for (int i = 0; i < 2; ++i) {
            glCreateTextures(GL_TEXTURE_2D, 1, &grid[i]);
            glTextureStorage2D(grid[i], 1, GL_RGBA32F, 128, 128);
            glTextureParameteri(grid[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(grid[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glCreateFramebuffers(1, &gridFramebuffer[i]);
            glNamedFramebufferTexture(gridFramebuffer[i], GL_COLOR_ATTACHMENT0, grid[i], 0);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    ~PlainScene() {
        glDeleteProgram(vertexProgram);
        glDeleteProgram(pixelProgram);
        glDeleteProgramPipelines(1, &pipeline);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteTextures(1, &source);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(2, grid);
        glDeleteFramebuffers(2, gridFramebuffer);
    }
    // Binds its own pipeline, vertex array, framebuffer and viewport on each call, because the
    // device layer draws in the same context between rounds and may leave others bound.
    void frame(Pass pass) {
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        switch (pass) {
        case Pass::clear: {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            // Colour and depth, keeping the stencil, as the frame loop clears.
            const float black[4] = {0, 0, 0, 0};
            const float one = 1.0f;
            glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, black);
            glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &one);
            break;
        }
        case Pass::texturedQuad:
        case Pass::taps32:
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, w, h);
            glBindTextureUnit(0, source);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            break;
        case Pass::grid100:
            glViewport(0, 0, 128, 128);
            // The same alternation as in DeviceScene::frame: 100 draws of 6 vertices, each reading
            // the texture that the draw before it wrote.
            for (int i = 0; i < 100; ++i) {
                glBindFramebuffer(GL_FRAMEBUFFER, gridFramebuffer[i % 2]);
                glBindTextureUnit(0, grid[(i + 1) % 2]);
                glDrawArrays(GL_TRIANGLES, 0, 6);
            }
            break;
        }
        glFinish();
    }
};

const char* pixelFragmentOf(Pass pass) {
    return pass == Pass::taps32 ? "taps32PS" : "texturePS";
}

// Our pass and the plain one alternate in rounds; the line shows our time,
// the floor's and the median ratio with its spread.
void Pass_(benchmark::State& state, Pass pass) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // The device scene comes first and is therefore destroyed last, so the plain scene deletes its
    // GL objects while the device still exists.
    DeviceScene ours(w, h, pixelFragmentOf(pass));
    PlainScene plain(w, h, pass);
    auto ourFrame = [&] { ours.frame(pass); };
    // Plain GL calls change state without the device's knowledge. Unbinding the pipeline and
    // invalidating the device's view of GL state keeps its next frame from relying on bindings
    // that no longer hold. Both calls are timed as part of the plain side.
    auto plainFrame = [&] {
        plain.frame(pass);
        glBindProgramPipeline(0);
        ours.device->invalidateGlState();
    };
    // One untimed frame of each side keeps first-use costs out of the first round. The plain frame
    // comes last, so the device starts the rounds with its state already invalidated.
    ourFrame();
    plainFrame();
    // The loop runs once, because sizes() asks for one iteration. The repetition is inside
    // compareInRounds: 15 rounds of 5 calls, so 75 timed frames per side.
    for (auto _ : state)
        reportRounds(state, compareInRounds(15, 5, ourFrame, plainFrame));
}

// Manual time makes the benchmark report what reportRounds passes to SetIterationTime rather than
// the length of the whole comparison. One iteration is enough, since that comparison already holds
// all the rounds.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 768})
        ->Args({640, 360})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

// The feedback-loop check of --gl-debug runs, on against off, over 100 small
// passes that read their partner target (the fluid's pattern): what the
// check costs a draw. Off, a draw pays one test of a flag.
void FeedbackCheck(benchmark::State& state) {
    DeviceScene scene(128, 128, "texturePS");
    // Switching the check on and off happens within the timed call, so its cost is spread over the
    // 100 draws. The check must be off again on return, or the unchecked side would run with it
    // too.
    auto checked = [&] {
        moDevice::enableFeedbackCheck([] { return std::string("bench"); });
        scene.frame(Pass::grid100);
        moDevice::disableFeedbackCheck();
    };
    auto unchecked = [&] { scene.frame(Pass::grid100); };
    checked();
    unchecked();
    // Here the "floor" is the same frame without the check, so a ratio of 1.05 would mean that the
    // check adds 5 percent.
    for (auto _ : state)
        reportRounds(state, compareInRounds(15, 5, checked, unchecked));
}

// Takes no size arguments, unlike the passes below: FeedbackCheck fixes its scene at 128 x 128.
BENCHMARK(FeedbackCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(Pass_, clear, Pass::clear)->Apply(sizes);
BENCHMARK_CAPTURE(Pass_, texturedQuad, Pass::texturedQuad)->Apply(sizes);
BENCHMARK_CAPTURE(Pass_, taps32, Pass::taps32)->Apply(sizes);
BENCHMARK_CAPTURE(Pass_, grid100, Pass::grid100)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    // The window has the larger of the two sizes in sizes(). No directory is needed, because the
    // shaders are strings in the program.
    return runDrawingBenchmarks(argc, argv, "device_bench", 1024, 768, window, nullptr);
}

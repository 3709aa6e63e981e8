// One fluid step on a 128 x 128 grid with 512 x 512 and 1024 x 768 ink,
// without impulses and with 100 (as the swarm stirs the flow floor): our
// step against the same passes written directly against GL (the floor),
// alternating in rounds; and the time the step's call takes on the CPU
// before the renderer has drawn anything (what it costs the frame loop).
//   fluid_bench
#include "BenchSupport.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "render/moTexture.h"
#include "scene/moScene.h"
#include "simulation/moSimulateFluid.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Runs two versions of the same fluid step on one GL context and times them against each other.
// The engine's step gets the stirrers as queued impulses, while the floor draws one pass for each.
// PlainFluid keeps its fields in texture pairs where index 0 is the current content and index 1
// the next target, so a pass that renews a field is followed by a swap. The benchmark function
// warms both up, hands them to the round comparison, then tears down the scene, the managed
// textures and the framework in that order.
moWindow* window = nullptr;
// The 64 in stir and the 128.0f in PlainFluid::step are written out for this value and must change
// with it.
constexpr int grid = 128;

// The stirrers of a frame: 100 on circles round the middle.
template <class Add> void stir(int frame, Add&& add) {
    // The radius grows from 12 to 51.6 cells, so the positions stay between 13 and 115, inside the
    // grid. The force is tangential: stirrer 0 of frame 0 sits at (76, 64) and pushes (0, 60).
    for (int i = 0; i < 100; ++i) {
        const float a = 0.08f * static_cast<float>(frame) + 0.37f * static_cast<float>(i);
        const float r = 12.0f + 0.4f * static_cast<float>(i);
        add(64 + static_cast<int>(r * std::cos(a)), 64 + static_cast<int>(r * std::sin(a)),
            -60.0f * std::sin(a), 60.0f * std::cos(a));
    }
}

// Clip corner (-1, 1) gets texcoord (0, 0) and (1, -1) gets (1, 1).
const char* plainVertex = R"(#version 450 core
layout(location = 0) in vec2 position;
out vec2 texcoord;
void main() { gl_Position = vec4(position, 0.0, 1.0); texcoord = position * vec2(0.5, -0.5) + 0.5; }
)";
// The passes' bodies as in the effect files.
const char* plainAdvect = R"(#version 450 core
in vec2 texcoord; out vec4 colour;
uniform float dt; uniform vec2 invDim; uniform sampler2D u; uniform sampler2D x;
vec2 velocity(vec2 at) {
    ivec2 size = textureSize(u, 0); vec2 cell = at / invDim - 0.5; ivec2 base = ivec2(floor(cell));
    vec2 f = cell - vec2(base); ivec2 t = clamp(base, ivec2(0), size - 1);
    ivec2 b = clamp(base + 1, ivec2(0), size - 1);
    return mix(mix(texelFetch(u, t, 0).xy, texelFetch(u, ivec2(b.x, t.y), 0).xy, f.x),
               mix(texelFetch(u, ivec2(t.x, b.y), 0).xy, texelFetch(u, b, 0).xy, f.x), f.y);
}
void main() {
    vec2 size = vec2(textureSize(x, 0)); vec2 here = (floor(texcoord * size) + 0.5) / size;
    colour = texture(x, here - dt * velocity(here) * invDim);
}
)";
// One relaxation sweep, used for two solves that differ only in alpha, rBeta and what b holds. The
// floor and the half snap to a texel centre: texcoord 0.3 is cell 38.4, so it reads around 38.5 /
// 128.
const char* plainJacobi = R"(#version 450 core
in vec2 texcoord; out vec4 colour;
uniform vec2 invDim; uniform float alpha; uniform float rBeta; uniform sampler2D x; uniform sampler2D b;
void main() {
    vec2 here = (floor(texcoord / invDim) + 0.5) * invDim;
    colour = (texture(x, here - vec2(invDim.x, 0)) + texture(x, here + vec2(invDim.x, 0)) +
              texture(x, here - vec2(0, invDim.y)) + texture(x, here + vec2(0, invDim.y)) +
              alpha * texture(b, here)) * rBeta;
}
)";
// The whole target is redrawn for each stirrer, so the cost does not depend on the radius. With a
// radius of 0.005 the added amount falls to 1/e at a distance of about 0.071, or 9 grid cells.
const char* plainSplat = R"(#version 450 core
in vec2 texcoord; out vec4 colour;
uniform float dt; uniform float impulseRadius; uniform vec2 force; uniform vec2 impulsePos;
uniform sampler2D u;
void main() {
    vec2 size = vec2(textureSize(u, 0)); vec2 here = (floor(texcoord * size) + 0.5) / size;
    vec2 d = here - impulsePos;
    colour = texture(u, here) + vec4(force * dt, 0, 0) * exp(-dot(d, d) / impulseRadius);
}
)";
// Only x carries the result; the Jacobi pass later reads it as b.
const char* plainDivergence = R"(#version 450 core
in vec2 texcoord; out vec4 colour;
uniform vec2 invDim; uniform sampler2D w;
void main() {
    vec2 here = (floor(texcoord / invDim) + 0.5) * invDim;
    colour = vec4(0.5 * (texture(w, here + vec2(invDim.x, 0)).x - texture(w, here - vec2(invDim.x, 0)).x +
                         texture(w, here + vec2(0, invDim.y)).y - texture(w, here - vec2(0, invDim.y)).y), 0, 0, 1);
}
)";
// Takes the central difference of the pressure off the velocity, with the same half cell scale as
// the divergence.
const char* plainGradient = R"(#version 450 core
in vec2 texcoord; out vec4 colour;
uniform vec2 invDim; uniform sampler2D p; uniform sampler2D w;
void main() {
    vec2 here = (floor(texcoord / invDim) + 0.5) * invDim;
    vec2 g = 0.5 * vec2(texture(p, here + vec2(invDim.x, 0)).x - texture(p, here - vec2(invDim.x, 0)).x,
                        texture(p, here + vec2(0, invDim.y)).x - texture(p, here - vec2(0, invDim.y)).x);
    colour = vec4(texture(w, here).xy - g, 0, 1);
}
)";

// The step's passes in plain GL: same targets, formats, samplers and draws.
struct PlainFluid {
    GLuint vertex = 0, pipeline = 0, vao = 0, vbo = 0;
    GLuint advect = 0, jacobi = 0, splat = 0, divergence = 0, gradient = 0;
    // The first three pairs are swapped during a step; fbo and textureOfFbo keep the order of
    // construction, which is what lets fboOf find a target after any number of swaps.
    GLuint velocity[2], pressure[2], ink[2], fbo[6], textureOfFbo[6];
    int inkW, inkH;

    PlainFluid(int w, int h) : inkW(w), inkH(h) {
        vertex = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &plainVertex);
        for (auto [program, source] : {std::pair{&advect, plainAdvect},
                                       {&jacobi, plainJacobi},
                                       {&splat, plainSplat},
                                       {&divergence, plainDivergence},
                                       {&gradient, plainGradient}})
            *program = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &source);
        // A compile error shows up here too, because glCreateShaderProgramv then returns an
        // unlinked program with the shader's log in its own. The message does not stop the run.
        for (GLuint program : {vertex, advect, jacobi, splat, divergence, gradient}) {
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) {
                char log[2048] = {};
                glGetProgramInfoLog(program, sizeof log, nullptr, log);
                std::fprintf(stderr, "fluid_bench: a floor program does not link: %s\n", log);
            }
        }
        glCreateProgramPipelines(1, &pipeline);
        // The vertex stage is attached once; pass() exchanges only the fragment stage.
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex);
        const float quad[12] = {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1};
        glCreateBuffers(1, &vbo);
        glNamedBufferStorage(vbo, sizeof quad, quad, 0);
        glCreateVertexArrays(1, &vao);
        glEnableVertexArrayAttrib(vao, 0);
        glVertexArrayAttribFormat(vao, 0, 2, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao, 0, 0);
        // The stride of 8 bytes is one vertex of two floats.
        glVertexArrayVertexBuffer(vao, 0, vbo, 0, 8);
        auto make = [](GLuint* names, GLenum format, int width, int height) {
            glCreateTextures(GL_TEXTURE_2D, 2, names);
            for (int i = 0; i < 2; ++i) {
                glTextureStorage2D(names[i], 1, format, width, height);
                glTextureParameteri(names[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTextureParameteri(names[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            }
        };
        make(velocity, GL_RG32F, grid, grid);
        make(pressure, GL_R32F, grid, grid);
        make(ink, GL_RGBA8, w, h);
        glCreateFramebuffers(6, fbo);
        const GLuint all[6] = {velocity[0], velocity[1], pressure[0], pressure[1], ink[0], ink[1]};
        for (int i = 0; i < 6; ++i) {
            textureOfFbo[i] = all[i];
            glNamedFramebufferTexture(fbo[i], GL_COLOR_ATTACHMENT0, all[i], 0);
            // New storage has undefined contents, and the pressure is carried from step to step,
            // so garbage would stay in the solve.
            const float zero[4] = {0, 0, 0, 0};
            glClearNamedFramebufferfv(fbo[i], GL_COLOR, 0, zero);
        }
    }
    ~PlainFluid() {
        for (GLuint p : {vertex, advect, jacobi, splat, divergence, gradient})
            glDeleteProgram(p);
        glDeleteProgramPipelines(1, &pipeline);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteFramebuffers(6, fbo);
        for (GLuint* pair : {velocity, pressure, ink})
            glDeleteTextures(2, pair);
    }
    // The framebuffer a texture is attached to (the pairs swap, the
    // attachments stay).
    GLuint fboOf(GLuint texture) const {
        for (int i = 0; i < 6; ++i)
            if (textureOfFbo[i] == texture)
                return fbo[i];
        // Name 0 is the default framebuffer, so a texture from outside the three pairs would be
        // drawn to the window.
        return 0;
    }
    // Expects step() to have bound the pipeline and vertex array, and the program's uniforms and
    // textures to be set. The target must not be a texture the program samples, as GL leaves such
    // a feedback loop undefined.
    void pass(GLuint program, GLuint into, int w, int h) {
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, program);
        glBindFramebuffer(GL_FRAMEBUFFER, fboOf(into));
        glViewport(0, 0, w, h);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    // Writes to the program itself, so nothing has to be bound and the value lasts until it is set
    // again. A name the program lacks gives location -1, which GL ignores silently.
    void set2(GLuint program, const char* name, float x, float y) {
        glProgramUniform2f(program, glGetUniformLocation(program, name), x, y);
    }
    void set1(GLuint program, const char* name, float x) {
        glProgramUniform1f(program, glGetUniformLocation(program, name), x);
    }
    // The filter belongs to the texture and not to the unit, so the last call for a texture
    // decides for every unit it is bound to.
    void sampler(GLuint program, const char* name, int unit, GLuint texture, bool linear) {
        glProgramUniform1i(program, glGetUniformLocation(program, name), unit);
        glBindTextureUnit(static_cast<GLuint>(unit), texture);
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    }
    // Carries source along velocity[0]; the caller swaps afterwards. invDim stays the grid's cell
    // even for ink, since velocity counts in grid cells. The first of 512 ink columns lies at cell
    // -0.375, and clamping both neighbours to 0 gives it the edge velocity.
    void advectInto(GLuint source, GLuint into, int w, int h) {
        set1(advect, "dt", moSimulateFluid::dt);
        set2(advect, "invDim", 1.0f / grid, 1.0f / grid);
        // When the velocity carries itself, both units hold the same texture and the second call
        // makes it linear. That does no harm to u, which is read with texelFetch and so ignores
        // filters.
        sampler(advect, "u", 0, velocity[0], false);
        sampler(advect, "x", 1, source, true);
        pass(advect, into, w, h);
    }
    void step(int frame, bool impulses) {
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        // The engine draws in the same context, and any of these tests left on could drop or blend
        // the floor's pixels.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        advectInto(velocity[0], velocity[1], grid, grid);
        std::swap(velocity[0], velocity[1]);
        set2(jacobi, "invDim", 1.0f / grid, 1.0f / grid);
        // The divisor is alpha + 4, so the weights add up to one and a uniform velocity v passes
        // unchanged: (4v + 1089.91v) / 1093.91 = v.
        set1(jacobi, "alpha", 1089.91f);
        set1(jacobi, "rBeta", 1.0f / 1093.91f);
        for (int i = 0; i < 41; ++i) {
            // x and b are the same texture, so each sweep starts from the previous sweep's result
            // on both sides.
            sampler(jacobi, "x", 0, velocity[0], false);
            sampler(jacobi, "b", 1, velocity[0], false);
            pass(jacobi, velocity[1], grid, grid);
            std::swap(velocity[0], velocity[1]);
        }
        if (impulses) {
            set1(splat, "dt", moSimulateFluid::dt);
            set1(splat, "impulseRadius", 0.005f);
            stir(frame, [&](int x, int y, float fx, float fy) {
                sampler(splat, "u", 0, velocity[0], false);
                set2(splat, "force", fx, fy);
                set2(splat, "impulsePos", x / 128.0f, y / 128.0f);
                pass(splat, velocity[1], grid, grid);
                std::swap(velocity[0], velocity[1]);
            });
            // Running stir again with the same frame gives the same positions. The forces are
            // ignored here, and a fixed (1, 1) goes into red and green.
            stir(frame, [&](int x, int y, float, float) {
                sampler(splat, "u", 0, ink[0], false);
                set2(splat, "force", 1.0f, 1.0f);
                set2(splat, "impulsePos", x / 128.0f, y / 128.0f);
                pass(splat, ink[1], inkW, inkH);
                std::swap(ink[0], ink[1]);
            });
        }
        set2(divergence, "invDim", 1.0f / grid, 1.0f / grid);
        sampler(divergence, "w", 0, velocity[0], false);
        // No swap here: velocity[0] must survive for the gradient pass, and velocity[1] only holds
        // the divergence until that pass overwrites it.
        pass(divergence, velocity[1], grid, grid);
        // The same program now solves for pressure; its invDim is still set from above. Where all
        // neighbours are p and the divergence is d, a sweep gives p - d / 4.
        set1(jacobi, "alpha", -1.0f);
        set1(jacobi, "rBeta", 0.25f);
        sampler(jacobi, "b", 1, velocity[1], false);
        for (int i = 0; i < 41; ++i) {
            // The first sweep starts from the last step's pressure, not from zero.
            sampler(jacobi, "x", 0, pressure[0], false);
            pass(jacobi, pressure[1], grid, grid);
            std::swap(pressure[0], pressure[1]);
        }
        set2(gradient, "invDim", 1.0f / grid, 1.0f / grid);
        sampler(gradient, "p", 0, pressure[0], false);
        sampler(gradient, "w", 1, velocity[0], false);
        pass(gradient, velocity[1], grid, grid);
        std::swap(velocity[0], velocity[1]);
        // The ink comes last so that it moves with the corrected velocity, which the swap above
        // has put into velocity[0].
        advectInto(ink[0], ink[1], inkW, inkH);
        std::swap(ink[0], ink[1]);
        // Waits for the GPU, so that a round's time includes the drawing.
        glFinish();
    }
};

void BM_FluidStep(benchmark::State& state) {
    const int inkW = static_cast<int>(state.range(0)), inkH = static_cast<int>(state.range(1));
    // The third argument is only a switch; the count of 100 is fixed in stir.
    const bool impulses = state.range(2) != 0;
    BenchFramework framework;
    const auto device = framework.hostDevice(state, window, 1024, 768);
    if (!device)
        return;
    {
        moScene scene;
        runSceneFrame(scene); // the current scene
        moSimulateFluid fluid;
        moManager::getInstance()->initialize();
        fluid.setGridSize(grid, grid);
        fluid.setImpulseRadius(0.005f);
        moTexture* ink[3];
        for (moTexture*& t : ink) {
            t = textureManager.manageObject(new moTexture());
            // Four 8-bit channels, as in the floor's GL_RGBA8 ink.
            t->create(inkW, inkH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        }
        fluid.setInkTextures(ink[0], ink[1], ink[2]);
        PlainFluid plain(inkW, inkH);
        int frame = 0;
        double callSeconds = 0.0;
        int calls = 0;
        auto ours = [&] {
            if (impulses) {
                stir(frame, [&](int x, int y, float fx, float fy) {
                    fluid.addImpulse(x, y, moVec3(fx, fy, 0), moVec3(0.01f, 0.02f, 0.03f));
                });
            }
            // The clock covers execute() alone: impulses are queued before it, and the wait for
            // the GPU comes after.
            const auto start = std::chrono::steady_clock::now();
            fluid.execute();
            callSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++calls;
            device->finish();
            // Only this side advances the frame; the floor uses whatever index it finds, with the
            // same number of stirrers.
            ++frame;
        };
        auto floor = [&] {
            plain.step(frame, impulses);
            glBindProgramPipeline(0);
            // The floor has changed bindings and state with raw GL calls, so anything the device
            // remembers about them no longer holds.
            device->invalidateGlState();
        };
        // One untimed run of each keeps first-use costs out of the rounds.
        ours();
        floor();
        for (auto _ : state)
            reportRounds(state, compareInRounds(10, 2, ours, floor));
        // The average includes the warm-up call, so calls is never zero.
        state.counters["call_ms"] = 1e3 * callSeconds / calls;
        glBindProgramPipeline(0);
    }
    // Comes after the inner scope, when the scene and the fluid that use the textures are gone.
    // The framework is a local, so it is unset before it dies.
    releaseManagedObjects();
    setFramework(nullptr);
}

// The time reported is the one set by hand from the rounds; one iteration is enough because the
// rounds repeat the work themselves.
BENCHMARK(BM_FluidStep)
    ->ArgNames({"inkW", "inkH", "impulses"})
    ->Args({512, 512, 0})
    ->Args({1024, 768, 0})
    ->Args({512, 512, 100})
    ->Args({1024, 768, 100})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runDrawingBenchmarks(argc, argv, "fluid_bench", 1024, 768, window,
                                MORROWLIGHT_SOURCE_DIR); // effects/
}

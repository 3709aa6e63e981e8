// The GPU fluid checked on read-back fields: projection, forces carrying
// ink, splats, still ink, the constants it sends, determinism, bad input.
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moImageFile.h"
#include "render/moTexture.h"
#include "simulation/moSimulateFluid.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/PictureRig.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"
#include "support/SourceTreeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A field read back: `channels` floats per cell, rows from the top.
struct Field {
    int width = 0, height = 0;
    std::vector<float> rgba;
    float at(int x, int y, int channel) const {
        return rgba[static_cast<std::size_t>((y * width + x) * 4 + channel)];
    }
};

class FluidTest : public SourceTreeFixture {
protected:
    void TearDown() override {
        fluids_.clear();
        SourceTreeFixture::TearDown();
    }

    // A fluid with its shaders, a grid and ink textures of `inkSize`, whose
    // base ink is painted by `base` (RGB, 0..1, at texel centres in 0..1).
    moSimulateFluid& makeFluid(int grid, int inkSize,
                               const std::function<std::array<float, 3>(float, float)>& base) {
        fluids_.push_back(std::make_unique<moSimulateFluid>());
        moSimulateFluid& fluid = *fluids_.back();
        moManager::getInstance()->initialize(); // links its shaders
        fluid.setGridSize(grid, grid);
        moTexture* textures[3];
        for (moTexture*& t : textures) {
            t = textureManager.manageObject(new moTexture());
            t->create(inkSize, inkSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        }
        int pitch = 0;
        auto* bytes = static_cast<std::uint8_t*>(textures[0]->lock(&pitch));
        for (int y = 0; y < inkSize; ++y) {
            for (int x = 0; x < inkSize; ++x) {
                const auto c = base((x + 0.5f) / inkSize, (y + 0.5f) / inkSize);
                std::uint8_t* p = bytes + y * pitch + 4 * x;
                p[0] = static_cast<std::uint8_t>(std::lround(c[2] * 255)); // B
                p[1] = static_cast<std::uint8_t>(std::lround(c[1] * 255)); // G
                p[2] = static_cast<std::uint8_t>(std::lround(c[0] * 255)); // R
                p[3] = 255;
            }
        }
        textures[0]->unlock();
        fluid.setInkTextures(textures[0], textures[1], textures[2]);
        return fluid;
    }
    Field read(moTexture* texture) {
        Field field;
        field.width = texture->getTexture()->getWidth();
        field.height = texture->getTexture()->getHeight();
        field.rgba = device->readSurface(texture->getSurface());
        return field;
    }
    // Writes a velocity field (cells per unit time) into the fluid.
    void setVelocity(moSimulateFluid& fluid,
                     const std::function<std::array<float, 2>(int, int)>& v) {
        moTexture* velocity = fluid.getVelocityTexture();
        const int w = velocity->getTexture()->getWidth(), h = velocity->getTexture()->getHeight();
        int pitch = 0;
        auto* bytes = static_cast<std::uint8_t*>(velocity->lock(&pitch));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto value = v(x, y);
                std::memcpy(bytes + y * pitch + 8 * x, value.data(), 8);
            }
        }
        velocity->unlock();
    }
    // Root mean square of the discrete divergence over the inner cells.
    static double divergence(const Field& v) {
        double sum = 0.0;
        int count = 0;
        for (int y = 2; y < v.height - 2; ++y) {
            for (int x = 2; x < v.width - 2; ++x) {
                const double d = 0.5 * (v.at(x + 1, y, 0) - v.at(x - 1, y, 0) + v.at(x, y + 1, 1) -
                                        v.at(x, y - 1, 1));
                sum += d * d;
                ++count;
            }
        }
        return std::sqrt(sum / count);
    }
    // The red ink's centre of mass, in ink texels.
    static std::array<double, 2> inkCentre(const Field& ink) {
        double mass = 0.0, x = 0.0, y = 0.0;
        for (int j = 0; j < ink.height; ++j) {
            for (int i = 0; i < ink.width; ++i) {
                const double m = ink.at(i, j, 0);
                mass += m;
                x += m * i;
                y += m * j;
            }
        }
        return {x / mass, y / mass};
    }
    void step(moSimulateFluid& fluid, int steps = 1) {
        for (int i = 0; i < steps; ++i)
            fluid.execute();
    }

private:
    std::vector<std::unique_ptr<moSimulateFluid>> fluids_;
};

auto black = [](float, float) { return std::array<float, 3>{0, 0, 0}; };

} // namespace

TEST_F(FluidTest, ProjectionTakesMostOfTheDivergenceOut) {
    moSimulateFluid& fluid = makeFluid(64, 64, black);
    step(fluid); // the reset: fields cleared, base ink copied
    // A source and a sink side by side with a swirl: strongly divergent.
    const auto field = [](int x, int y) -> std::array<float, 2> {
        auto blob = [&](float cx, float cy, float s) {
            const float dx = x - cx, dy = y - cy;
            return s * std::exp(-(dx * dx + dy * dy) / 8.0f);
        };
        const float a = blob(22, 30, 1.0f), b = blob(42, 34, -1.0f);
        return {(x - 22) * a + (x - 42) * b - 0.2f * (y - 32) * a,
                (y - 30) * a + (y - 34) * b + 0.2f * (x - 22) * a};
    };
    setVelocity(fluid, field);
    const double before = divergence(read(fluid.getVelocityTexture()));
    ASSERT_GT(before, 0.05);
    step(fluid);
    const double after = divergence(read(fluid.getVelocityTexture()));
    // Measured: a sixth of it is left (0.108 -> 0.017) after the 41 Jacobi
    // iterations from zero pressure.
    EXPECT_LT(after, before / 4.0) << before << " -> " << after;
    // The pressure solve sends -1 and 0.25.
    float alpha = 0, rBeta = 0;
    ASSERT_TRUE(fluid.getStageConstants(1)->GetFloats("alpha", &alpha, 1));
    ASSERT_TRUE(fluid.getStageConstants(1)->GetFloats("rBeta", &rBeta, 1));
    EXPECT_EQ(alpha, -1.0f);
    EXPECT_EQ(rBeta, 0.25f);
}

TEST_F(FluidTest, ForcesCarryTheInkTheirWay) {
    // A red blob of ink in the middle, pushed from its centre four ways.
    const auto blob = [](float u, float v) {
        const float d = (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f);
        return std::array<float, 3>{std::exp(-d / 0.004f), 0, 0};
    };
    struct Case {
        float fx, fy; // force; +y is down the texture rows
        int dx, dy;   // expected direction of the centre's move
    };
    for (const Case c :
         {Case{40, 0, 1, 0}, Case{-40, 0, -1, 0}, Case{0, 40, 0, 1}, Case{0, -40, 0, -1}}) {
        moSimulateFluid& fluid = makeFluid(64, 128, blob);
        fluid.setImpulseRadius(0.005f); // the demo's
        step(fluid);
        const auto start = inkCentre(read(fluid.getInkTexture()));
        for (int i = 0; i < 8; ++i) {
            fluid.addImpulse(32, 32, moVec3(c.fx, c.fy, 0), moVec3(0, 0, 0));
            step(fluid);
        }
        const auto end = inkCentre(read(fluid.getInkTexture()));
        const double mx = end[0] - start[0], my = end[1] - start[1];
        const double along = mx * c.dx + my * c.dy,
                     across = std::abs(mx * c.dy) + std::abs(my * c.dx);
        EXPECT_GT(along, 1.0) << c.fx << "," << c.fy << ": moved " << mx << "," << my;
        EXPECT_LT(across, 0.25 * along) << c.fx << "," << c.fy;
    }
}

TEST_F(FluidTest, ZeroForceImpulseOnlyAddsInkAroundItsCell) {
    moSimulateFluid& fluid = makeFluid(64, 64, black);
    fluid.setImpulseRadius(0.005f);
    step(fluid);
    fluid.addImpulse(16, 40, moVec3(0, 0, 0), moVec3(0, 0.8f, 0));
    step(fluid);
    const Field ink = read(fluid.getInkTexture());
    const Field velocity = read(fluid.getVelocityTexture());
    // Green at the cell, falling off as exp(-d^2 / radius) with d in texture units.
    for (const auto& [x, y] : {std::pair{16, 40}, {20, 40}, {16, 44}, {22, 35}, {40, 10}}) {
        const float du = (x + 0.5f) / 64 - 16.0f / 64, dv = (y + 0.5f) / 64 - 40.0f / 64;
        const float expected = 0.8f * std::exp(-(du * du + dv * dv) / 0.005f);
        EXPECT_NEAR(ink.at(x, y, 1), expected, 2.5f / 255) << x << "," << y;
        EXPECT_EQ(ink.at(x, y, 0), 0.0f) << x << "," << y;
    }
    for (float v : velocity.rgba)
        ASSERT_TRUE(v == 0.0f || v == 1.0f) << "no force, no flow";
}

TEST_F(FluidTest, EveryImpulseOfAnEvenCountActs) {
    // Two impulses: the fields in use afterwards hold both (no extra
    // exchange that would fall back to the first one's result).
    moSimulateFluid& fluid = makeFluid(64, 64, black);
    fluid.setImpulseRadius(0.002f);
    step(fluid);
    fluid.addImpulse(16, 16, moVec3(20, 0, 0), moVec3(1, 0, 0));
    fluid.addImpulse(48, 48, moVec3(0, 20, 0), moVec3(0, 0, 1));
    step(fluid);
    const Field ink = read(fluid.getInkTexture());
    const Field velocity = read(fluid.getVelocityTexture());
    EXPECT_GT(ink.at(16, 16, 0), 0.5f);
    EXPECT_GT(ink.at(48, 48, 2), 0.5f);
    EXPECT_GT(velocity.at(16, 16, 0), 0.1f);
    EXPECT_GT(velocity.at(48, 48, 1), 0.1f);
}

TEST_F(FluidTest, StillInkStaysWhereItIs) {
    const auto stripes = [](float u, float v) {
        return std::array<float, 3>{std::fmod(u * 8, 1.0f), v, 0.5f};
    };
    moSimulateFluid& fluid = makeFluid(32, 64, stripes);
    step(fluid);
    const Field first = read(fluid.getInkTexture());
    step(fluid, 10);
    const Field later = read(fluid.getInkTexture());
    EXPECT_EQ(first.rgba, later.rgba);
}

TEST_F(FluidTest, SendsTheImpulsePositionAndTheDiffusionConstants) {
    moSimulateFluid& fluid = makeFluid(128, 128, black);
    step(fluid);
    fluid.addImpulse(64, 32, moVec3(1, 0, 0), moVec3(1, 1, 1));
    step(fluid);
    // The forces go in batches: position and force of each impulse.
    float impulse[4] = {};
    ASSERT_TRUE(fluid.getStageConstants(8)->GetFloats("impulses", impulse, 4));
    EXPECT_FLOAT_EQ(impulse[0], 0.5f);
    EXPECT_FLOAT_EQ(impulse[1], 0.25f);
    EXPECT_FLOAT_EQ(impulse[2], 1.0f);
    float position[2] = {};
    ASSERT_TRUE(fluid.getStageConstants(3)->GetFloats("impulsePos", position, 2));
    EXPECT_FLOAT_EQ(position[1], 0.25f);
    // The diffusion's constants for the default viscosity and 128 cells.
    EXPECT_NEAR(fluid.getDiffusionAlpha(), 1089.91f, 0.01f);
    EXPECT_NEAR(fluid.getDiffusionRBeta(), 0.000914f, 0.000001f);
}

TEST_F(FluidTest, SameImpulsesGiveTheSameFields) {
    Field results[2][2];
    for (auto& result : results) {
        moSimulateFluid& fluid = makeFluid(64, 128, black);
        fluid.setImpulseRadius(0.002f);
        for (int i = 0; i < 12; ++i) {
            const float a = 0.5f * static_cast<float>(i);
            fluid.addImpulse(
                32 + static_cast<int>(12 * std::cos(a)), 32 + static_cast<int>(12 * std::sin(a)),
                moVec3(-30 * std::sin(a), 30 * std::cos(a), 0), moVec3(0.3f, 0.2f, 0.1f));
            step(fluid);
        }
        result[0] = read(fluid.getVelocityTexture());
        result[1] = read(fluid.getInkTexture());
    }
    EXPECT_EQ(results[0][0].rgba, results[1][0].rgba);
    EXPECT_EQ(results[0][1].rgba, results[1][1].rgba);
}

TEST_F(FluidTest, StartsOnceAndStopsAfterTheStepInProgress) {
    moSimulateFluid& fluid = makeFluid(16, 16, black);
    moCommandQueue* queue = scene.getUpdateQueue();
    const std::size_t before = queue->currentSize();
    fluid.start(false);
    fluid.start(false); // the same frame: still queued once
    EXPECT_EQ(queue->currentSize(), before + 1);
    runSceneFrame(scene);
    EXPECT_EQ(queue->currentSize(), 1u) << "re-queued for the next frame";
    fluid.stop();
    runSceneFrame(scene); // the queued step runs and does not re-queue
    EXPECT_EQ(queue->currentSize(), 0u);
}

TEST_F(FluidTest, BadSizesAndMissingTexturesAreRefusedOnce) {
    LogCapture log;
    moSimulateFluid fluid;
    moManager::getInstance()->initialize();
    for (auto [w, h] : {std::pair{0, 64}, {64, -5}, {1, 1}, {1 << 20, 64}}) {
        const std::size_t before = log.lines.size();
        fluid.setGridSize(w, h);
        EXPECT_EQ(log.lines.size(), before + 1) << w << "x" << h;
        EXPECT_EQ(fluid.getVelocityTexture(), nullptr);
    }
    // Without a grid the step does nothing and says so once; with a grid
    // but without ink, likewise.
    const auto said = [&](const char* words) {
        return std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(words) != std::string::npos;
        });
    };
    fluid.execute();
    fluid.execute();
    EXPECT_EQ(said("no grid (setGridSize first)"), 1);
    fluid.setGridSize(16, 16);
    ASSERT_NE(fluid.getVelocityTexture(), nullptr);
    fluid.execute();
    fluid.execute();
    EXPECT_EQ(said("no ink textures"), 1);
    // Impulses outside the grid are dropped.
    fluid.addImpulse(-1, 3, moVec3(1, 0, 0), moVec3());
    fluid.addImpulse(16, 3, moVec3(1, 0, 0), moVec3());
    fluid.addImpulse(3, 99, moVec3(1, 0, 0), moVec3());
    fluid.addImpulse(15, 15, moVec3(1, 0, 0), moVec3());
    EXPECT_EQ(fluid.getImpulses().size(), 1u);
}

TEST_F(FluidTest, HundredStirrersSwirlTheInkWithoutBlowingUp) {
    // Ink of stripes; 100 stirrers on circles round the middle, as the swarm
    // stirs the flow floor: each pushes along its way and drops a little ink.
    const int inkSize = pictureSize(256);
    const auto stripes = [](float u, float v) {
        const bool dark = std::fmod(u * 10.0f + 0.5f * std::sin(v * 6.0f), 1.0f) < 0.5f;
        return dark ? std::array<float, 3>{0.1f, 0.12f, 0.2f}
                    : std::array<float, 3>{0.8f, 0.75f, 0.6f};
    };
    moSimulateFluid& fluid = makeFluid(128, inkSize, stripes);
    fluid.setImpulseRadius(0.0005f);
    step(fluid);
    constexpr int steps = 60; // 3.4 s of fluid time
    for (int k = 0; k < steps; ++k) {
        for (int i = 0; i < 100; ++i) {
            const float radius = 12.0f + 0.4f * static_cast<float>(i);
            const float speed = (i % 2 == 0 ? 1.0f : -0.7f) * 0.08f;
            const float a = speed * static_cast<float>(k) + 0.37f * static_cast<float>(i);
            const int x = 64 + static_cast<int>(radius * std::cos(a));
            const int y = 64 + static_cast<int>(radius * std::sin(a));
            const float push = 60.0f * (i % 2 == 0 ? 1.0f : -1.0f);
            fluid.addImpulse(x, y, moVec3(-push * std::sin(a), push * std::cos(a), 0),
                             moVec3(i % 3 == 0 ? 0.05f : 0.0f, i % 3 == 1 ? 0.05f : 0.0f,
                                    i % 3 == 2 ? 0.05f : 0.0f));
        }
        step(fluid);
    }
    const Field velocity = read(fluid.getVelocityTexture());
    const Field ink = read(fluid.getInkTexture());
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES")) {
        std::vector<std::uint8_t> rgba(ink.rgba.size());
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<std::uint8_t>(std::lround(ink.rgba[i] * 255.0f));
        moWritePng((fs::path(out) / "fluid_ink.png").string(), ink.width, ink.height, rgba);
    }
    // The flow is lively but bounded, and free of divergence.
    double fastest = 0.0, energy = 0.0, checker = 0.0;
    for (int y = 1; y < velocity.height - 1; ++y) {
        for (int x = 1; x < velocity.width - 1; ++x) {
            for (int c = 0; c < 2; ++c) {
                const float v = velocity.at(x, y, c);
                ASSERT_TRUE(std::isfinite(v));
                fastest = std::max(fastest, static_cast<double>(std::abs(v)));
                energy += v * v;
                // What differs from the mean of its four neighbours: cell-sized noise.
                const float around = 0.25f * (velocity.at(x - 1, y, c) + velocity.at(x + 1, y, c) +
                                              velocity.at(x, y - 1, c) + velocity.at(x, y + 1, c));
                checker += (v - around) * (v - around);
            }
        }
    }
    EXPECT_GT(fastest, 1.0) << "the stirrers move the fluid";
    EXPECT_LT(fastest, 60.0) << "no blow-up";
    EXPECT_LT(checker, 0.05 * energy) << "the flow is smooth, not cell-sized noise";
    EXPECT_LT(divergence(velocity), 0.01 * fastest);
    // The ink keeps its stripes' contrast in the calm corners and stays ink.
    for (float v : ink.rgba)
        ASSERT_TRUE(std::isfinite(v));
    float lowest = 1.0f, highest = 0.0f;
    for (int y = inkSize / 50; y < inkSize / 8; ++y) {
        for (int x = inkSize / 50; x < inkSize / 8; ++x) {
            lowest = std::min(lowest, ink.at(x, y, 0));
            highest = std::max(highest, ink.at(x, y, 0));
        }
    }
    EXPECT_GT(highest - lowest, 0.5f) << "stripes of 0.1 and 0.8 in the corner";
}

TEST_F(FluidTest, ClippedInkSplatsGiveTheInkOfWholeFieldSplats) {
    // Each ink splat drawn only where it can change a level against the same
    // splats drawn over the whole field: the same ink, byte for byte, border
    // included, with far fewer pixels written when the splats are small. Six
    // splats a step, so the pair ends where whole splats leave it.
    struct Case {
        const char* name;
        float radius;
        int inkSize;
        bool fewerPixels;
    };
    // With 8 ink pixels a cell the quad reads each pixel from its neighbour
    // (as the end screen's ink does): the splats are drawn whole there.
    const Case cases[] = {{"the demo's splats", 0.005f, 512, true},
                          {"splats reaching the whole field", 0.05f, 512, false},
                          {"ink of 8 pixels a cell", 0.005f, 1024, false}};
    const auto ramp = [](float u, float v) {
        return std::array<float, 3>{std::fmod(u * 5.0f, 1.0f), v, 0.5f + 0.5f * std::sin(9 * u)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field ink[2];
        std::uint64_t written[2] = {};
        for (int clipped = 0; clipped < 2; ++clipped) {
            moSimulateFluid& fluid = makeFluid(128, c.inkSize, ramp);
            fluid.setImpulseRadius(c.radius);
            fluid.setSplatsClipped(clipped == 1);
            step(fluid);
            device->startWorkQueries();
            const std::uint64_t before = device->readWork().samplesPassed;
            for (int k = 0; k < 3; ++k) {
                fluid.addImpulse(64, 64, moVec3(40, -20, 0), moVec3(1, 1, 1));       // middle
                fluid.addImpulse(1, 126, moVec3(0, 30, 0), moVec3(0.25f, 0.25f, 1)); // corner
                fluid.addImpulse(100, 3, moVec3(-50, 0, 0), moVec3(3, 0, 0.5f));     // above 1
                fluid.addImpulse(20, 70, moVec3(0, 0, 0), moVec3(-0.6f, 0.2f, 0));   // takes ink
                fluid.addImpulse(90, 90, moVec3(10, 10, 0), moVec3(0, 0, 0));        // no ink
                fluid.addImpulse(40, 30, moVec3(0, 0, 0), moVec3(0.0008f, 0, 0));    // too faint
                step(fluid);
            }
            written[clipped] = device->readWork().samplesPassed - before;
            ink[clipped] = read(fluid.getInkTexture());
        }
        EXPECT_TRUE(ink[0].rgba == ink[1].rgba);
        // Four of the six splats a step are small: each writes far less
        // than the whole field (where the driver counts pixels written).
        if (c.fewerPixels && written[0] > 0) {
            EXPECT_GT(written[0], written[1] + 3u * 4u * 512u * 512u / 2u);
        }
    }
}

TEST_F(FluidTest, BatchedForcesGiveTheFieldsOfOnePassPerForce) {
    // Forces added up to 64 in a pass against a pass per force: the same
    // velocity, pressure and ink, bit for bit, border cells included. The
    // counts cover one pass (1, 3, 64), two (65, 100: the demo's) and three
    // (130).
    const auto ramp = [](float u, float v) { return std::array<float, 3>{u, v, 0.5f}; };
    for (const int count : {1, 3, 64, 65, 100, 130}) {
        SCOPED_TRACE(std::to_string(count) + " impulses a step");
        Field fields[2][3];
        for (int batched = 0; batched < 2; ++batched) {
            moSimulateFluid& fluid = makeFluid(64, 128, ramp);
            fluid.setImpulseRadius(0.005f);
            fluid.setForcesBatched(batched == 1);
            step(fluid);
            for (int k = 0; k < 2; ++k) {
                for (int i = 0; i < count; ++i) {
                    const float a = 0.37f * static_cast<float>(i + k);
                    fluid.addImpulse((i * 7 + k) % 62 + 1, (i * 13) % 62 + 1,
                                     moVec3(300 * std::cos(a), 300 * std::sin(a), 0),
                                     moVec3(0.01f, 0.02f, 0.03f));
                }
                step(fluid);
            }
            fields[batched][0] = read(fluid.getVelocityTexture());
            fields[batched][1] = read(fluid.getPressureTexture());
            fields[batched][2] = read(fluid.getInkTexture());
        }
        EXPECT_TRUE(fields[0][0].rgba == fields[1][0].rgba) << "velocity";
        EXPECT_TRUE(fields[0][1].rgba == fields[1][1].rgba) << "pressure";
        EXPECT_TRUE(fields[0][2].rgba == fields[1][2].rgba) << "ink";
    }
}

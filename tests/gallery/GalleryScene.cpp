/*
 * Builds one fixed scene that sets many materials side by side and draws it with a main pass and
 * optional extra passes. Pictures and volume data are computed from formulas; some go straight
 * into textures, others through files in the scratch folder, so the loaders take part too. The
 * constructor works in order: camera, surfaces, objects, light, passes. One frame runs at its
 * start and another at its end, before shadows are set. The passes share one camera and one
 * culling object, and the nodes point to transformations that the scene object keeps.
 */
#include "gallery/GalleryScene.h"

#include "core/moFramework.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moVertex.h"
#include "render/device/moDevice.h"
#include "render/device/moImageFile.h"
#include "render/moTexture.h"
#include "support/SceneFrames.h"
#include "support/TextureFill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using Texel = std::array<std::uint8_t, 4>; // R, G, B, A

// Asks for each texel once, row by row, and packs the answers without padding, as the PNG writer
// is given them.
std::vector<std::uint8_t> image(int size, const std::function<Texel(int, int)>& at) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Texel t = at(x, y);
            std::copy(t.begin(), t.end(), rgba.begin() + (y * size + x) * 4);
        }
    }
    return rgba;
}

// A texture made in memory (BGRA bytes, as the device's A8R8G8B8).
moTexture* madeTexture(int size, const std::function<Texel(int, int)>& at) {
    moTexture* texture = textureManager.manageObject(new moTexture());
    texture->create(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    fillTexels(texture, size, size, at);
    return texture;
}

// Rounds to the nearest step after limiting to 0..1, so formulas may overshoot: 0.5 gives 128, and
// 1.2 gives 255.
std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Bricks: the height is 1 on a brick and falls to 0 in the mortar.
float brickHeight(int x, int y, int size) {
    // Four bricks across and eight rows down. The even number of rows and the half-brick shift of
    // odd rows make the pattern repeat without a seam at the picture's edges.
    const float u = static_cast<float>(x) / static_cast<float>(size) * 4.0f;
    const float v = static_cast<float>(y) / static_cast<float>(size) * 8.0f;
    const float row = std::floor(v);
    const float shifted = u + (static_cast<int>(row) % 2 == 0 ? 0.0f : 0.5f);
    const float fu = shifted - std::floor(shifted), fv = v - row;
    // Distance to the nearest brick edge in brick widths. A brick is twice as wide as high, so the
    // vertical distances are halved to make the mortar equally thick on all sides.
    const float edge = std::min({fu, 1.0f - fu, (fv)*0.5f, (1.0f - fv) * 0.5f});
    // Full height is reached 1/14 of a brick width from the edge. At size 128, texel (1, 8) has an
    // edge distance of 1/32 and so a height of 0.4375; texel (16, 8) is limited to 1.
    return std::clamp(edge * 14.0f, 0.0f, 1.0f);
}

// A normal map in tangent space from a height function by central differences.
Texel normalFrom(const std::function<float(int, int)>& height, int x, int y, float strength) {
    // Reads one texel beyond x and y on both sides, so the height function must accept -1 and the
    // picture's size. The differences are not divided by the distance; strength sets the
    // steepness. Flat ground gives the bytes 128, 128, 255.
    const float dx = height(x + 1, y) - height(x - 1, y);
    const float dy = height(x, y + 1) - height(x, y - 1);
    float n[3] = {-dx * strength, -dy * strength, 1.0f};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {byte(0.5f + 0.5f * n[0] / length), byte(0.5f + 0.5f * n[1] / length),
            byte(0.5f + 0.5f * n[2] / length), 255};
}

} // namespace

GalleryScene::GalleryScene(const fs::path& scratch, Options options) {
    frame(); // makes the scene current

    view.eye.set(5.5f, 4.5f, -8.0f);
    view.target.set(0.0f, 0.6f, 0.0f);
    camera.setTransformation(&view);
    moMatrix projection;
    dx::matrixPerspectiveFovLH(&projection.matrix, 0.9f, 16.0f / 9.0f, 0.1f, 100.0f);
    camera.setProjectionMatrix(projection);
    scene.getRootNode()->addChild(&camera);

    // Surfaces.
    checker.setTexture(madeTexture(8, [](int x, int y) -> Texel {
        // Fields are 2 x 2 texels, so the 8 x 8 texture holds a 4 x 4 board.
        const bool dark = (x / 2 + y / 2) % 2 == 0;
        return dark ? Texel{170, 90, 40, 255} : Texel{240, 200, 60, 255};
    }));
    microscopy.setTexture(madeTexture(64, [](int x, int y) -> Texel {
        // Repeats a round spot every 16 texels. The centre lies between texels 7 and 8, hence 7.5;
        // r runs from about 0.09 there to 1.33 in the corners, where red passes 1 and is limited.
        const float cx = static_cast<float>(x % 16) - 7.5f, cy = static_cast<float>(y % 16) - 7.5f;
        const float r = std::sqrt(cx * cx + cy * cy) / 8.0f;
        return {byte(0.25f + 0.6f * r), byte(0.55f - 0.3f * r), byte(0.75f), 255};
    }));
    normalMicroscopy.setTexture(microscopy.getTexture());
    const auto bumps = [](int x, int y) {
        // 64 texels times 0.39 is just under four full sine waves, so opposite edges nearly meet.
        // The formula holds for any x and y and needs no wrapping at the border.
        const float u = static_cast<float>(x) * 0.39f, v = static_cast<float>(y) * 0.39f;
        return 0.5f + 0.5f * std::sin(u) * std::sin(v);
    };
    const std::string bumpFile = (scratch / "gallery_bumps.png").string();
    moWritePng(bumpFile, 64, 64,
               image(64, [&](int x, int y) { return normalFrom(bumps, x, y, 3.0f); }));
    normalMicroscopy.setNormalMap(bumpFile);

    constexpr int brickSize = 128;
    const auto height = [](int x, int y) {
        // Adding the size first keeps the remainder from going negative: x = -1 becomes 127, the
        // texel on the opposite edge.
        const int wrap = brickSize;
        return brickHeight((x + wrap) % wrap, (y + wrap) % wrap, brickSize);
    };
    const std::string diffuseFile = (scratch / "gallery_bricks.png").string();
    const std::string normalFile = (scratch / "gallery_bricks_normal.png").string();
    const std::string heightFile = (scratch / "gallery_bricks_height.png").string();
    moWritePng(diffuseFile, brickSize, brickSize, image(brickSize, [&](int x, int y) -> Texel {
                   const float h = height(x, y);
                   const float grain = 0.06f * std::sin(static_cast<float>(x * 7 + y * 13));
                   return {byte(0.35f + 0.35f * h + grain), byte(0.3f + 0.12f * h + grain),
                           byte(0.28f + 0.05f * h), 255};
               }));
    moWritePng(normalFile, brickSize, brickSize,
               image(brickSize, [&](int x, int y) { return normalFrom(height, x, y, 4.0f); }));
    moWritePng(heightFile, brickSize, brickSize, image(brickSize, [&](int x, int y) -> Texel {
                   const std::uint8_t h = byte(height(x, y));
                   return {h, h, h, 255};
               }));
    parallax.setDiffuseMap(diffuseFile);
    parallax.setNormalMap(normalFile);
    parallax.setHeightMap(heightFile);

    // The volume: a soft ball of density with a wavy surface, written as a
    // data set and read by the volume node, coloured by a transfer function
    // of its own.
    constexpr int cells = 32;
    const fs::path ballFile = scratch / "gallery_ball.dat";
    {
        std::vector<std::uint8_t> bytes;
        // Low byte first, whatever the byte order of the machine. The three sizes go out before
        // the samples, with x running fastest.
        const auto put = [&](std::uint16_t value) {
            bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        };
        for (int i = 0; i < 3; ++i)
            put(cells);
        for (int z = 0; z < cells; ++z) {
            for (int y = 0; y < cells; ++y) {
                for (int x = 0; x < cells; ++x) {
                    const auto c = [](int i) {
                        // Centre of cell i on an axis from -1 to 1: cell 0 is at -0.96875 and cell
                        // 31 at 0.96875.
                        return (static_cast<float>(i) + 0.5f) / cells * 2.0f - 1.0f;
                    };
                    const float px = c(x), py = c(y), pz = c(z);
                    const float r = std::sqrt(px * px + py * py * 1.3f + pz * pz);
                    const float wave = 0.08f * std::sin(9.0f * px) * std::sin(7.0f * pz);
                    // Density is full within about r = 0.225 and falls to 0 at r = 0.85, give or
                    // take the wave of at most 0.08. That stays below 0.96875, so the outermost
                    // cells are empty and the ball is not cut off by its box.
                    const float d = std::clamp(1.6f * (0.85f - r + wave), 0.0f, 1.0f);
                    put(static_cast<std::uint16_t>(d * 4095.0f));
                }
            }
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the volume node opens it.
        std::ofstream(ballFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    head = std::make_unique<moVolume>(ballFile.string());
    if (auto* volume = static_cast<moMaterialVolume*>(head->getMaterial())) {
        moTexture* transfer = volume->getTransferTexture();
        transfer->create(64, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
        int pitch = 0;
        // The texture is one row high, so the pitch is not needed to step through it.
        if (auto* row = static_cast<std::uint8_t*>(transfer->lock(&pitch))) {
            for (int i = 0; i < 64; ++i) {
                const float t = static_cast<float>(i) / 63.0f;
                // Densities below 0.15 are fully transparent and opacity reaches 1 at t = 0.775.
                // Entry 9 (t = 0.143) is still clear; entry 10 (t = 0.159) has an alpha of about
                // 0.014.
                const float alpha = t < 0.15f ? 0.0f : std::min(1.0f, (t - 0.15f) * 1.6f);
                row[4 * i + 2] = byte(0.9f * t + 0.3f);       // R
                row[4 * i + 1] = byte(0.55f * t * t + 0.15f); // G
                row[4 * i + 0] = byte(0.5f - 0.35f * t);      // B
                row[4 * i + 3] = byte(alpha);
            }
            transfer->unlock();
        }
    }
    marble.setBaseColor(moVec4(0.85f, 0.82f, 0.78f, 1.0f));
    marble.setMarbleColor(moVec4(0.3f, 0.35f, 0.45f, 1.0f));

    // The objects.
    floor.setSize(12, 0.5f, 12);
    // Puts the floor's top at y = 0. The objects below are placed at half their height, or at
    // their radius, so that they stand on it; a changed size needs a changed y.
    place(floor, 0, -0.25f, 0);
    box.setSize(1.6f, 1.6f, 1.6f);
    place(box, -0.6f, 0.8f, 0.4f, 0.5f);
    tower.setSize(0.8f, 2.6f, 0.8f);
    place(tower, 1.9f, 1.3f, -0.8f, 0.2f);
    ball.setRadius(0.75f);
    place(ball, -2.3f, 0.75f, -1.6f);
    pearl.setRadius(0.6f);
    place(pearl, 0.9f, 0.6f, -2.7f);
    block.setSize(0.9f, 0.9f, 0.9f);
    place(block, -0.9f, 0.45f, -2.9f, 0.7f);
    cell.setSize(1.0f, 1.0f, 1.0f);
    place(cell, -3.6f, 0.5f, 0.9f, 0.3f);
    spore.setRadius(0.5f);
    place(spore, 3.4f, 0.5f, -1.9f);
    ridged.setSize(1.0f, 1.0f, 1.0f);
    place(ridged, 3.6f, 0.5f, 0.6f, -0.4f);
    wall.setSize(2.4f, 1.6f, 0.4f);
    place(wall, 1.0f, 0.8f, 2.4f, -0.25f);
    head->setSize(moVec3(1.6f, 1.6f, 1.6f));
    place(*head, -3.0f, 0.8f, -4.0f, 0.4f);

    floor.setMaterial(&plain);
    box.setMaterial(&checker);
    tower.setMaterial(&plain);
    // The cast gives both branches of the conditional one pointer type.
    pearl.setMaterial(options.marble ? static_cast<moAMaterial*>(&marble) : &plain);
    block.setMaterial(options.marble ? static_cast<moAMaterial*>(&marble) : &plain);
    cell.setMaterial(&microscopy);
    spore.setMaterial(&microscopy);
    ridged.setMaterial(&normalMicroscopy);
    wall.setMaterial(&parallax);

    lightView.eye.set(-5.0f, 9.0f, -3.0f);
    lightView.target.set(0.0f, 0.0f, 0.0f);
    light.setTransformation(&lightView);
    light.setColor(moVec3(1.0f, 0.95f, 0.85f));
    scene.getRootNode()->addChild(&light);
    scene.light = &light;
    scene.lightingEnabled = true;
    ball.setMaterial(&checker); // after the light: its lit shaders link the light's fragments

    main.setPassLevel(0);
    main.setCamera(&camera);
    main.setCulling(&culling);
    main.setClearColor(0xff202838u);
    moManager::getInstance()->initialize(); // render targets
    // The surfaces are fetched as this list is built, so the loop has to come after the render
    // targets exist. Both passes are set up whatever the options say; the options only decide
    // whether they are queued.
    for (auto [pass, material, target] :
         {std::tuple{&depthPass, static_cast<moAMaterial*>(&normalDepth),
                     normalDepth.getTargetSurface()},
          std::tuple{&velocityPass, static_cast<moAMaterial*>(&depthMotion),
                     depthMotion.getVelocitySurface()}}) {
        pass->setPassLevel(0);
        pass->setCamera(&camera);
        pass->setCulling(&culling);
        pass->setMaterial(material);
        pass->setRenderTarget(target, true);
    }
    scene.getRootNode()->getTransformation()->scheduleUpdate(&scene, false);
    view.scheduleUpdate(&scene, false);
    lightView.scheduleUpdate(&scene, false);
    scene.addUpdateCommand(&main, false);
    if (options.normalDepth)
        scene.addUpdateCommand(&depthPass, false);
    if (options.velocity)
        scene.addUpdateCommand(&velocityPass, false);
    frame(); // world matrices; materials queued
    light.setCastShadows(options.shadows);
}

GalleryScene::~GalleryScene() = default;

// The turn goes into the matrix before the move. The node gets a plain pointer, so the
// transformation is kept in places_; holding it by unique_ptr leaves its address unchanged when
// later calls make the container grow.
void GalleryScene::place(moARenderableNode& node, float x, float y, float z, float turnY) {
    moMatrix m;
    m.setIdentity();
    m.rotateY(turnY);
    m.translate(x, y, z);
    auto& transformation = places_.emplace_back(std::make_unique<moStdTransformation>());
    transformation->setLocalMatrix(m);
    node.setTransformation(transformation.get());
    scene.getRootNode()->addChild(&node);
}

void GalleryScene::frame() {
    runProgramFrame(scene);
}

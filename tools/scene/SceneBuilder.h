/*
 * Builds a scene step by step, where the index one call returns is what later calls take: a
 * material's index goes into mesh, a model's serves as parent or names the model to animate.
 * Materials and parents are therefore added before the meshes that use them, and models before
 * their keys. Models gather in scene and keys in take, tied together only by these indices.
 * Material and model indices count separately, and neither is range-checked here.
 */
#pragma once

// Collects the scene's models, materials and keys in the writer's form.
#include "Paths.h"
#include "fbx/FbxScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The program plays key frames at 29 per second and ends each animation at
// stop seconds x 30 / 24 frames; 7456 frames last 257.1 s.
constexpr int frameCount = 7456;
// 7456 x 24 / 30 = 5964.8, which the player's x 30 / 24 turns back into 7456 frames.
constexpr double stopSeconds = frameCount * 24.0 / 30.0;
constexpr double framesPerSecond = 29.0;

class SceneBuilder {
public:
    int material(const std::string& name, const std::string& diffuse = "",
                 const std::string& bump = "", const std::string& transparent = "") {
        scene.materials.push_back({name, diffuse, bump, transparent});
        return static_cast<int>(scene.materials.size()) - 1;
    }
    int group(const std::string& name, int parent = -1, V3 at = {0, 0, 0}) {
        FbxModelData m;
        m.name = name;
        m.parent = parent;
        m.translation = at;
        return add(std::move(m));
    }
    int mesh(const std::string& name, int parent, V3 at, FbxMeshData data, int materialIndex,
             V3 rotation = {0, 0, 0}) {
        FbxModelData m;
        m.name = name;
        m.parent = parent;
        m.kind = FbxModelData::Kind::mesh;
        m.translation = at;
        m.rotation = rotation;
        m.mesh = std::move(data);
        m.material = materialIndex;
        return add(std::move(m));
    }
    int camera(const std::string& name, V3 at, const std::string& target = "") {
        FbxModelData m;
        m.name = name;
        m.kind = FbxModelData::Kind::camera;
        m.translation = at;
        m.lookAtTarget = target;
        return add(std::move(m));
    }
    // Keys at every frame from a path over demo time (seconds).
    void animate(int model, const Path& position, const Path& rotation = nullptr) {
        FbxModelAnimation a;
        a.model = model;
        // Keys run from frame 0 to 7455, so the last sample is taken at 7455 / 29 = 257.07 s.
        for (int f = 0; f < frameCount; ++f) {
            const double t = f / framesPerSecond;
            const V3 p = position(t);
            const V3 r = rotation ? rotation(t) : V3{0, 0, 0};
            a.frames.push_back(f);
            const double v[9] = {p[0], p[1], p[2], r[0], r[1], r[2], 1, 1, 1};
            for (int c = 0; c < 9; ++c)
                a.values[static_cast<std::size_t>(c)].push_back(static_cast<float>(v[c]));
        }
        take.models.push_back(std::move(a));
    }
    // Keys only where a step happens (the hold-per-frame nodes).
    void animateSteps(int model, V3 at, const std::vector<std::pair<double, double>>& heights) {
        FbxModelAnimation a;
        a.model = model;
        for (const auto& [t, h] : heights) {
            a.frames.push_back(std::round(t * framesPerSecond));
            // Raising the centre by h / 2 while scaling y by h keeps the base of a unit-high,
            // centred mesh at at[1]: h = 4 gives y + 2 and scale 4. The 0.05 floor keeps the scale
            // above zero when h is 0.
            const double v[9] = {at[0], at[1] + h / 2, at[2], 0, 0, 0, 1, std::max(h, 0.05), 1};
            for (int c = 0; c < 9; ++c)
                a.values[static_cast<std::size_t>(c)].push_back(static_cast<float>(v[c]));
        }
        take.models.push_back(std::move(a));
    }

    FbxSceneData scene;
    FbxTakeData take{"Take 001", stopSeconds, {}};

private:
    // The index stays valid only while models are appended, never removed or reordered.
    int add(FbxModelData m) {
        scene.models.push_back(std::move(m));
        return static_cast<int>(scene.models.size()) - 1;
    }
};

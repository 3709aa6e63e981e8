#pragma once

#include "fbx/FbxScene.h"

#include <filesystem>
#include <string>
#include <vector>

// A path drawn on the plan (a camera's or the swarm leader's), sampled in
// demo time.
struct PlanPath {
    std::string label;
    std::vector<std::array<double, 3>> points;
    std::array<float, 3> colour;
};

// Writes a top view of the scene (x to the right, z up the picture): every
// mesh's footprint tinted by the part (top-level group) it belongs to, the
// given paths and the light cameras, with labels. Nodes whose names start
// with one of `skip` (the sky domes) are left out.
bool writePlanPicture(const FbxSceneData& scene, const std::vector<PlanPath>& paths,
                      const std::vector<std::string>& skip, const std::filesystem::path& file);

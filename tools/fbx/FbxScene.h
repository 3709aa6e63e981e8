#pragma once

#include "fbx/FbxNode.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A scene as content tools describe it, turned into the records of an FBX
// 7.4 document that Assimp's reader accepts: models in a hierarchy with
// their local transformation, polygon meshes with normals, texture
// coordinates and one material each.
struct FbxMeshData {
    std::vector<std::array<double, 3>> controlPoints;
    // Polygons as lists of control point indices.
    std::vector<std::vector<int>> polygons;
    // Per polygon corner, in the order of the polygons' corners.
    std::vector<std::array<double, 3>> normals;
    std::vector<std::array<double, 2>> uvs;
};

struct FbxMaterialData {
    std::string name;
    std::string diffuseFile; // relative to the scene file; empty for none
    std::string bumpFile;
    std::string transparentFile;
};

struct FbxModelData {
    enum class Kind { null, mesh, camera, light };
    std::string name;
    int parent = -1; // index of the parent model, -1 for the scene root
    Kind kind = Kind::null;
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 3> rotation{0, 0, 0}; // XYZ Euler degrees
    std::array<double, 3> scaling{1, 1, 1};
    FbxMeshData mesh;
    int material = -1;                          // index into the scene's materials
    std::vector<int> moreMaterials;             // further materials of the model
    std::vector<std::int32_t> polygonMaterials; // per polygon: 0 = material, n = moreMaterials[n-1]
    std::array<double, 3> color{1, 1, 1};       // lights
    std::string lookAtTarget;                   // cameras: the name of the node they look at
};

// The keys of one model in one take: all nine channels (translation X/Y/Z,
// rotation X/Y/Z in degrees, scaling X/Y/Z) share the key frames.
struct FbxModelAnimation {
    int model = -1;
    std::vector<double> frames; // at 24 frames per second
    std::array<std::vector<float>, 9> values;
};

struct FbxTakeData {
    std::string name;
    double stopSeconds = 0.0;
    std::vector<FbxModelAnimation> models;
};

struct FbxSceneData {
    std::vector<FbxModelData> models;
    std::vector<FbxMaterialData> materials;
    std::vector<FbxTakeData> takes; // the last one is the current take
};

// FBX time units per second.
constexpr std::int64_t fbxTicksPerSecond = 46186158000;

// The top-level records of the document.
std::vector<FbxNode> buildFbxDocument(const FbxSceneData& scene);

#pragma once

#include "fbx/FbxScene.h"

// Procedural meshes for the scene tool, in the writer's form: control points,
// polygons, per-corner normals and texture coordinates.
FbxMeshData boxMesh(double sx, double sy, double sz, double uvScale = 1.0);
// A flat floor in the x-z plane, facing up, `cells` quads per side.
FbxMeshData floorMesh(double width, double depth, int cells, double uvRepeat);
// A wall in the x-y plane, facing -z.
FbxMeshData wallMesh(double width, double height, int cells);
FbxMeshData sphereMesh(double radius, int slices, int stacks, double stretchZ = 1.0,
                       bool inward = false);
// A tube around the z axis from z = 0 to z = length.
FbxMeshData tubeMesh(double radius, double length, int sides, int rings);
// A red blood cell: a flattened torus-like disc, about `size` across.
FbxMeshData bloodCellMesh(double size);
// A capsule around the y axis: a cylinder of the given height between two
// half spheres of the radius (the physics capsule's shape).
FbxMeshData capsuleMesh(double radius, double height, int sides, int stacks);
// Appends `part` to `into`, each point rotated by the XYZ Euler angles
// (degrees, applied x, then y, then z, as the program composes a node's
// rotation) and then moved by `offset`.
void appendMesh(FbxMeshData& into, const FbxMeshData& part, std::array<double, 3> rotation,
                std::array<double, 3> offset);
// Turns a mesh inside out: faces reversed and normals negated.
FbxMeshData inverted(FbxMeshData mesh);
// A tube from `from` to `to` (any direction), faces toward the inside.
FbxMeshData innerTubeMesh(std::array<double, 3> from, std::array<double, 3> to, double radius,
                          int sides, int rings);
// Euler angles (degrees, x then y) that turn +z (a camera's view, a tube's
// axis) from `from` towards `to`.
std::array<double, 3> lookRotation(std::array<double, 3> from, std::array<double, 3> to);
// The engine's point transform for one node: p rotated by XYZ Euler degrees.
std::array<double, 3> rotatePoint(std::array<double, 3> p, std::array<double, 3> rotation);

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

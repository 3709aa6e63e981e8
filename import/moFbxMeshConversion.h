#pragma once

struct moFbxNode;
class moRenderableMesh;
class moVertex;

// Builds the engine mesh of a scene-file mesh node: vertices shared per
// control point where texture coordinate and normal agree, 16-bit indices,
// a tangent frame per triangle for materials that need one. The mesh is
// stored under the node's name (a second node of that name reuses it) and
// given to `target` with the material chosen for it. A mesh that needs more
// vertices than 16-bit indices reach is refused with a message.
void moConvertFbxMesh(const moFbxNode& node, moRenderableMesh* target);

// Writes texture sets 2-4 (tangent, bitangent, normal) of `target` from the
// triangle (a, b, c).
void moComputeTangentFrame(const moVertex* a, const moVertex* b, const moVertex* c,
                           moVertex* target);

#pragma once

#include <string>
#include <vector>

class moAMaterial;
struct moFbxMesh;

// Parallax materials made by the scene import, in order of creation; the
// demo walks them.
extern std::vector<moAMaterial*> parallaxMaterials;

// The material for a mesh of the scene file, chosen by words in its material
// name and shared by name (Algorithms of the import's material choice).
moAMaterial* createMaterial(const moFbxMesh& mesh);

// A texture path from a scene file is data: relative, inside the working
// tree (no "..", no absolute path), printable and of sane length. Answers
// false with the reason otherwise.
bool moIsSafeTexturePath(const std::string& path, std::string& reason);

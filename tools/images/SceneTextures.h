#pragma once

#include <filesystem>

// Writes the scene's own textures (floors, walls, stone, vein, skin, sky …)
// into `out`; false when a file cannot be written.
bool writeSceneTextures(const std::filesystem::path& out);

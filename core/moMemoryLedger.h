#pragma once

#include <string>

// What the engine holds, by kind, in bytes: textures and buffers as their
// sizes and formats say (a software renderer keeps them in this process),
// and the larger copies the engine itself keeps. Each kind also remembers
// its own highest figure. One thread: plain counters.
namespace moMemoryLedger {

enum Kind {
    images,        // textures read from image files, with their mipmaps
    renderTargets, // screen-sized and smaller targets, depth surfaces
    cubeMaps,      // the sky and the dynamic reflections
    volumes,       // 3D textures
    meshes,        // vertex and index buffers, and the engine's copies of them
    animationKeys, // the keys of the imported animation curves
};
inline constexpr int kindCount = animationKeys + 1;

void add(Kind kind, long long bytes);
void remove(Kind kind, long long bytes);
long long live(Kind kind);
long long peak(Kind kind);
long long liveTotal();

// A few lines: resident and peak memory of the process, then a line per
// kind (live and its own peak, in MB) and what the list does not hold (the
// driver's own memory, code, shaders, physics, sound and the rest of the
// heap) as resident minus the kinds. `when` names the moment.
std::string table(const std::string& when);

} // namespace moMemoryLedger

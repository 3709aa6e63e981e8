#pragma once

#include <string>

// Counts the OpenGL objects the device layer creates and deletes, so that a
// run can say what is alive at any moment and that nothing is left at
// shutdown. One GL thread: plain counters.
namespace moGlObjects {

enum Kind {
    texture,
    buffer,
    framebuffer,
    renderbuffer,
    vertexArray,
    program,
    pipeline,
    sampler,
    query
};
inline constexpr int kindCount = query + 1;

void created(Kind kind);
void deleted(Kind kind);
long long live(Kind kind);
long long liveTotal();
// "12 (textures 5, buffers 7)": the total and every kind that has some.
std::string summary();

} // namespace moGlObjects

// Semi-Lagrangian advection: the value at a cell is the source's value where
// the velocity carried it from, one time step back, read bilinearly. The
// velocity (cells per unit time) is interpolated between the four grid
// cells around each point, so that fine ink moves smoothly across cells.
#fragment fluidAdvectPS
uniform float dt;
uniform vec2 invDim;
uniform sampler2D u;
uniform sampler2D x;
vec2 fluidAdvectPSVelocity(vec2 at) {
    ivec2 size = textureSize(u, 0);
    vec2 cell = at / invDim - 0.5;
    ivec2 base = ivec2(floor(cell));
    vec2 f = cell - vec2(base);
    ivec2 top = clamp(base, ivec2(0), size - 1);
    ivec2 bottom = clamp(base + 1, ivec2(0), size - 1);
    vec2 a = texelFetch(u, ivec2(top.x, top.y), 0).xy;
    vec2 b = texelFetch(u, ivec2(bottom.x, top.y), 0).xy;
    vec2 c = texelFetch(u, ivec2(top.x, bottom.y), 0).xy;
    vec2 d = texelFetch(u, ivec2(bottom.x, bottom.y), 0).xy;
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
void fluidAdvectPS(inout PSState s) {
    // The centre of the texel being written, whatever the target's size.
    vec2 size = vec2(textureSize(x, 0));
    vec2 here = (floor(s.tex[0].xy * size) + 0.5) / size;
    vec2 from = here - dt * fluidAdvectPSVelocity(here) * invDim;
    s.outColor[0] = texture(x, from);
}
#endfragment

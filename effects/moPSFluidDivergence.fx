// The velocity's divergence by central differences, in cells.
#fragment fluidDivergencePS
uniform vec2 invDim;
uniform sampler2D w;
void fluidDivergencePS(inout PSState s) {
    vec2 here = (floor(s.tex[0].xy / invDim) + 0.5) * invDim;
    float left = texture(w, here - vec2(invDim.x, 0.0)).x;
    float right = texture(w, here + vec2(invDim.x, 0.0)).x;
    float up = texture(w, here - vec2(0.0, invDim.y)).y;
    float down = texture(w, here + vec2(0.0, invDim.y)).y;
    s.outColor[0] = vec4(0.5 * (right - left + down - up), 0.0, 0.0, 1.0);
}
#endfragment

// Subtracts the pressure's gradient (central differences, in cells) from the
// velocity, which leaves it free of divergence.
#fragment fluidGradientPS
uniform vec2 invDim;
uniform sampler2D p;
uniform sampler2D w;
void fluidGradientPS(inout PSState s) {
    vec2 here = (floor(s.tex[0].xy / invDim) + 0.5) * invDim;
    float left = texture(p, here - vec2(invDim.x, 0.0)).x;
    float right = texture(p, here + vec2(invDim.x, 0.0)).x;
    float up = texture(p, here - vec2(0.0, invDim.y)).x;
    float down = texture(p, here + vec2(0.0, invDim.y)).x;
    vec2 velocity = texture(w, here).xy - 0.5 * vec2(right - left, down - up);
    s.outColor[0] = vec4(velocity, 0.0, 1.0);
}
#endfragment

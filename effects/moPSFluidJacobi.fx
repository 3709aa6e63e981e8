// One Jacobi iteration of (x_left + x_right + x_up + x_down + alpha b) rBeta
// over the four neighbouring cells: the viscous diffusion of the velocity,
// or the pressure from the divergence. (A stencil of the neighbours two
// cells away would match the central differences of the divergence and the
// gradient exactly, but leaves cell-sized checkerboard flow unchecked; this
// one damps it, and the ink stays smooth.)
#fragment fluidJacobiPS
uniform vec2 invDim;
uniform float alpha;
uniform float rBeta;
uniform sampler2D x;
uniform sampler2D b;
void fluidJacobiPS(inout PSState s) {
    vec2 here = (floor(s.tex[0].xy / invDim) + 0.5) * invDim;
    vec4 left = texture(x, here - vec2(invDim.x, 0.0));
    vec4 right = texture(x, here + vec2(invDim.x, 0.0));
    vec4 up = texture(x, here - vec2(0.0, invDim.y));
    vec4 down = texture(x, here + vec2(0.0, invDim.y));
    vec4 centre = texture(b, here);
    s.outColor[0] = (left + right + up + down + alpha * centre) * rBeta;
}
#endfragment

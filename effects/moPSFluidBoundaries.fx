// A boundary pass: the border cell takes the scaled value of its inner
// neighbour at `offset` (scale -1 for a wall's velocity, 1 for pressure).
// Linked with the other stages; the step keeps its border at the cleared
// value instead and does not draw with it.
#fragment fluidBoundariesPS
uniform vec2 offset;
uniform float scale;
uniform sampler2D x;
void fluidBoundariesPS(inout PSState s) {
    s.outColor[0] = scale * texture(x, s.tex[0].xy + offset);
}
#endfragment

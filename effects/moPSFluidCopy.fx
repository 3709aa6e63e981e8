// Copies a texture (the base ink image into the ink).
#fragment fluidCopyAdvectPS
uniform sampler2D tex;
void fluidCopyAdvectPS(inout PSState s) {
    s.outColor[0] = texture(tex, s.tex[0].xy);
}
#endfragment

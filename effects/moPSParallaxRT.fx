// The image as it is, with its alpha (blended over the height map).
#fragment psParallaxRT
uniform sampler2D tex;
void psParallaxRT(inout PSState s) {
    s.outColor[0] = texture(tex, s.tex[0].xy);
}
#endfragment

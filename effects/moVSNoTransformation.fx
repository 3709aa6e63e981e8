// Screen quads given in clip space: the position as it is, the texture
// coordinate handed on.
#fragment noTransformationVS
void noTransformationVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
}
#endfragment

// The screen quads of the post effects (and of the schemas' stencil mask):
// positions are clip-space coordinates, texture coordinates are handed on.
#fragment stdScreenQuadVS
void stdScreenQuadVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
}
#endfragment

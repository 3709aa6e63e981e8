// Quads drawn into a height map: the position moved by transMat, the
// texture coordinate handed on.
#fragment stdScreenQuadParallaxVS
uniform mat4 transMat;
void stdScreenQuadParallaxVS(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), transMat);
    s.outTex[0] = s.tex[0];
}
#endfragment

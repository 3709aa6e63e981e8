#fragment firstNormalDepthPS
void firstNormalDepthPS(inout PSState s) { s.outColor[0] = vec4(s.tex[0].x, 0.0, 0.0, 1.0); }
#endfragment

#fragment secondNormalDepthPS
void secondNormalDepthPS(inout PSState s) {}
#endfragment

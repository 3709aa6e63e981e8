// The depth image's value: the vertex stage's distance times invFarMinusNear,
// carried in value[7] so that a node's own pixel stage between the two
// fragments can put the distance of the surface it finds there (the ray-cast
// sphere does).
#fragment firstNormalDepthPS
void firstNormalDepthPS(inout PSState s) { s.value[7] = vec4(s.tex[0].x, 0.0, 0.0, 0.0); }
#endfragment

#fragment secondNormalDepthPS
void secondNormalDepthPS(inout PSState s) { s.outColor[0] = vec4(s.value[7].x, 0.0, 0.0, 1.0); }
#endfragment

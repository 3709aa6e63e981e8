// The velocity pass: where the vertex is now and where it was last frame.
// The second fragment runs after a node's own vertex fragment, which leaves
// the vertex where it draws it (s.outPosition) and its moved model-space
// place in s.position; its interpolators 5 to 7 are the pass's own.
#fragment firstDepthBlur
uniform mat4 worldViewProjMat;
void firstDepthBlur(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
}
#endfragment

#fragment secondDepthBlur
uniform mat4 prevWorldViewProjMat;
uniform float invFarMinusNear;
void secondDepthBlur(inout VSState s) {
    s.outTex[5] = s.outPosition;
    s.outTex[6] = mul(vec4(s.position, 1.0), prevWorldViewProjMat);
    s.outTex[7] = vec4(s.outPosition.w * invFarMinusNear);
}
#endfragment

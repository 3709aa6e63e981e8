// The velocity pass: where the vertex is now and where it was last frame.
#fragment firstDepthBlur
uniform mat4 worldViewProjMat;
uniform mat4 prevWorldViewProjMat;
uniform float invFarMinusNear;
void firstDepthBlur(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
    s.outTex[0] = s.outPosition;
    s.outTex[1] = mul(vec4(s.position, 1.0), prevWorldViewProjMat);
    s.outTex[2] = vec4(s.outPosition.w * invFarMinusNear);
}
#endfragment

#fragment secondDepthBlur
void secondDepthBlur(inout VSState s) {}
#endfragment

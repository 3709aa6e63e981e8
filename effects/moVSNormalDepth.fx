// The depth image: distance from the camera times invFarMinusNear.
#fragment firstNormalDepthVS
uniform mat4 worldViewProjMat;
uniform float invFarMinusNear;
void firstNormalDepthVS(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
    s.outTex[0] = vec4(s.outPosition.w * invFarMinusNear, 0.0, 0.0, 1.0);
}
#endfragment

#fragment secondNormalDepthVS
void secondNormalDepthVS(inout VSState s) {}
#endfragment

// The depth image: distance from the camera times invFarMinusNear. The
// distance is taken in the second fragment, after a node's own vertex
// fragment has moved the vertex (a spline tube bends its straight mesh):
// taken before, a bent tube carried the depths of its unbent mesh.
#fragment firstNormalDepthVS
uniform mat4 worldViewProjMat;
void firstNormalDepthVS(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
}
#endfragment

#fragment secondNormalDepthVS
uniform float invFarMinusNear;
void secondNormalDepthVS(inout VSState s) {
    s.outTex[0] = vec4(s.outPosition.w * invFarMinusNear, 0.0, 0.0, 1.0);
}
#endfragment

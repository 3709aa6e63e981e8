// The parallax look's vertex side: the view direction and the distance for
// the normal-depth image (tex[6]).
#fragment parallaxVS
uniform vec4 cameraPos;
uniform float invFarMinusNear;
void parallaxVS(inout VSState s) {
    s.outTex[3] = vec4(cameraPos.xyz - s.worldPosition.xyz, 0.0);
    s.outTex[6] = vec4(s.outPosition.w * invFarMinusNear, 0.0, 0.0, 1.0);
}
#endfragment

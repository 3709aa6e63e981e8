// The light's vertex fragment: where the vertex lies in the light's view and
// in the side view (for the shadow lookups), with its light distance in w.
#fragment stdLightVS
uniform mat4 lightWorldViewProjMat;
uniform mat4 sideWorldViewProjMat;
uniform float invFarMinusNear;
void stdLightVS(inout VSState s) {
    vec4 light = mul(vec4(s.position, 1.0), lightWorldViewProjMat);
    vec4 side = mul(vec4(s.position, 1.0), sideWorldViewProjMat);
    s.value[0] = vec4(light.xy, light.w, light.w * invFarMinusNear);
    s.value[1] = vec4(side.xy, side.w, side.w * invFarMinusNear);
}
#endfragment

// The standard vertex stage: position, world position and normal, texture
// coordinates; secondVS adds the view vector and hands the light's values on.
// Interpolators: tex[0] uv, tex[1] world position, tex[2] world normal,
// tex[3] towards the camera, tex[4] and tex[5] the light's shadow positions.
#fragment firstVS
uniform mat4 worldViewProjMat;
uniform mat4 worldMat;
void firstVS(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
    s.worldPosition = mul(vec4(s.position, 1.0), worldMat);
    s.worldNormal = normalize(mul(vec4(s.normal, 0.0), worldMat).xyz);
    s.outTex[0] = s.tex[0];
    s.outTex[1] = s.worldPosition;
    s.outTex[2] = vec4(s.worldNormal, 0.0);
}
#endfragment

#fragment secondVS
uniform vec4 cameraPos;
void secondVS(inout VSState s) {
    s.outTex[3] = vec4(cameraPos.xyz - s.worldPosition.xyz, 0.0);
    s.outTex[4] = s.value[0];
    s.outTex[5] = s.value[1];
}
#endfragment

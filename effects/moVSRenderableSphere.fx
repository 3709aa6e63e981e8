// The sphere's vertex fragment: the shared proxy cube scaled to the radius
// (left in s.position for the fragments after it).
#fragment sphereBox
uniform float sphereRadius;
uniform mat4 worldViewProjMat;
uniform mat4 worldMat;
void sphereBox(inout VSState s) {
    s.position *= sphereRadius;
    vec4 p = vec4(s.position, 1.0);
    s.outPosition = mul(p, worldViewProjMat);
    s.worldPosition = mul(p, worldMat);
    s.outTex[1] = s.worldPosition;
}
#endfragment

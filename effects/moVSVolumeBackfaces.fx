// The volume's first pass: where the eye ray leaves the proxy box, as the
// box's texture coordinates (0…1 per axis).
#fragment vsVolumeBackfaces
uniform mat4 worldViewProjMat;
void vsVolumeBackfaces(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
    s.outTex[0] = s.tex[0];
}
#endfragment

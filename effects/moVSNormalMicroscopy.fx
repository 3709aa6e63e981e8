// The normal-mapped microscopy look: a tangent frame from the normal (the
// mesh's own tangents are not needed for this look).
#fragment normalMicroscopyVS
uniform vec4 cameraPos;
void normalMicroscopyVS(inout VSState s) {
    s.outTex[3] = vec4(cameraPos.xyz - s.worldPosition.xyz, 0.0);
    s.outTex[4] = s.value[0];
    s.outTex[5] = s.value[1];
}
#endfragment

// The microscopy look's vertex side (also the marble's): like secondVS, plus
// the view direction in tex[3].
#fragment microscopyVS
uniform vec4 cameraPos;
void microscopyVS(inout VSState s) {
    s.outTex[3] = vec4(cameraPos.xyz - s.worldPosition.xyz, 0.0);
    s.outTex[4] = s.value[0];
    s.outTex[5] = s.value[1];
}
#endfragment

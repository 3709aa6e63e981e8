#fragment psVolumeBackfaces
void psVolumeBackfaces(inout PSState s) { s.outColor[0] = vec4(s.tex[0].xyz, 1.0); }
#endfragment

// The fluid's vertex stage: the simulation quad is already in clip space.
#fragment fluidVS
void fluidVS(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
}
#endfragment

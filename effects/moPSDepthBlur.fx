// Screen-space velocity in texture units (x right, y down) and depth; the
// velocity targets keep x and y only. The first fragment works it out before
// a node's own pixel fragment (which may drop the pixel or move its depth),
// the second writes it.
#fragment psFirstDepthBlur
void psFirstDepthBlur(inout PSState s) {
    vec2 now = s.tex[5].xy / s.tex[5].w;
    vec2 before = s.tex[6].xy / max(s.tex[6].w, 1e-6);
    vec2 velocity = (now - before) * vec2(0.5, -0.5);
    s.value[6] = vec4(velocity, s.tex[7].x, 1.0);
}
#endfragment

#fragment psSecondDepthBlur
void psSecondDepthBlur(inout PSState s) {
    s.outColor[0] = s.value[6];
}
#endfragment

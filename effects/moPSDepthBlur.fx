// Screen-space velocity in texture units (x right, y down) and depth.
#fragment psFirstDepthBlur
void psFirstDepthBlur(inout PSState s) {
    vec2 now = s.tex[0].xy / s.tex[0].w;
    vec2 before = s.tex[1].xy / max(s.tex[1].w, 1e-6);
    vec2 velocity = (now - before) * vec2(0.5, -0.5);
    s.outColor[0] = vec4(velocity, s.tex[2].x, 1.0);
}
#endfragment

#fragment psSecondDepthBlur
void psSecondDepthBlur(inout PSState s) {}
#endfragment

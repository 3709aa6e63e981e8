// The standard pixel stage. psStdFirst prepares the surface normal;
// psColor and psTextureColor give the surface colour (the unlit result);
// lit lists go on with the light's fragment and psFinalFragment.
#fragment psStdFirst
void psStdFirst(inout PSState s) {
    s.normal = normalize(s.tex[2].xyz);
    s.diffuse = vec4(1.0);
}
#endfragment

#fragment psColor
void psColor(inout PSState s) {
    s.diffuse = vec4(0.78, 0.8, 0.84, 1.0);
    s.outColor[0] = s.diffuse;
}
#endfragment

#fragment psTextureColor
uniform sampler2D tex;
void psTextureColor(inout PSState s) {
    s.diffuse = texture(tex, s.tex[0].xy);
    s.outColor[0] = s.diffuse;
}
#endfragment

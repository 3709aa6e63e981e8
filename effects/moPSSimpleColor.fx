// A texture drawn with an opacity: alpha 1 opaque, 0 invisible.
#fragment psFadeTexture
uniform sampler2D tex;
uniform float alpha;
void psFadeTexture(inout PSState s) {
    vec4 colour = texture(tex, s.tex[0].xy);
    s.outColor[0] = vec4(colour.rgb, colour.a * alpha);
}
#endfragment

// A texture drawn with an opacity: alpha 1 opaque, 0 invisible.
#fragment psFadeTexture
uniform sampler2D tex;
uniform float alpha;
void psFadeTexture(inout PSState s) {
    vec4 colour = texture(tex, s.tex[0].xy);
    s.outColor[0] = vec4(colour.rgb, colour.a * alpha);
}
#endfragment

// One colour; its fourth component is the opacity the fade draws with.
#fragment psFadeColor
uniform vec4 color;
void psFadeColor(inout PSState s) {
    s.outColor[0] = color;
}
#endfragment

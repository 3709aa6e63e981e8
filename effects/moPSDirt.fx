// The darkening image (white in the middle, darker towards the edges, with
// grain) laid over the picture, fading in over the first ten seconds.
#fragment psDirt
uniform float sceneDuration;
uniform sampler2D sourceTex;
uniform sampler2D darkeningTex;
void psDirt(inout PSState s) {
    vec2 uv = s.tex[0].xy;
    vec4 colour = texture(sourceTex, uv);
    vec3 darkening = texture(darkeningTex, uv).rgb;
    float amount = clamp(sceneDuration / 10.0, 0.0, 1.0);
    s.outColor[0] = vec4(colour.rgb * mix(vec3(1.0), darkening, amount), 1.0);
}
#endfragment

// The closing screen: the picture is bent along the gradient of the pressure
// field (disTex), and the end image, tinted by the fluid's ink, is laid over
// it. The end image fills the letterbox band. The bent lookups stay inside
// the band (half a texel in): outside it lie the cleared eighths, which
// smeared black in at the band's edges, and below 0 the end image wrapped
// round to its bottom (a hard seam across the picture).
#fragment psEndEffect
uniform sampler2D disTex;
uniform sampler2D sourceTex;
uniform sampler2D inkTex;
uniform sampler2D endTex;
void psEndEffect(inout PSState s) {
    vec2 uv = s.tex[0].xy;
    vec2 texel = 1.0 / vec2(textureSize(disTex, 0));
    vec2 gradient = vec2(texture(disTex, uv + vec2(texel.x, 0.0)).r -
                             texture(disTex, uv - vec2(texel.x, 0.0)).r,
                         texture(disTex, uv + vec2(0.0, texel.y)).r -
                             texture(disTex, uv - vec2(0.0, texel.y)).r);
    vec2 inset = 0.5 / vec2(textureSize(sourceTex, 0));
    vec2 bent = clamp(uv + clamp(gradient * 0.01, vec2(-0.05), vec2(0.05)),
                      vec2(0.0, 0.125) + inset, vec2(1.0, 0.875) - inset);
    vec3 scene = texture(sourceTex, bent).rgb;
    vec3 ink = texture(inkTex, bent).rgb;
    vec3 end = texture(endTex, vec2(bent.x, (bent.y - 0.125) / 0.75)).rgb;
    s.outColor[0] = vec4(mix(scene, end * ink, 0.6), 1.0);
}
#endfragment

// Adds ink around one grid position as a Gaussian splat of inkColor.
#fragment fluidAddInkPS
uniform float impulseRadius;
uniform vec2 impulsePos;
uniform vec3 inkColor;
uniform sampler2D aTex;
void fluidAddInkPS(inout PSState s) {
    vec2 size = vec2(textureSize(aTex, 0));
    vec2 here = (floor(s.tex[0].xy * size) + 0.5) / size;
    vec2 d = here - impulsePos;
    float splat = exp(-dot(d, d) / impulseRadius);
    vec4 ink = texture(aTex, here);
    s.outColor[0] = vec4(ink.rgb + inkColor * splat, ink.a);
}
#endfragment

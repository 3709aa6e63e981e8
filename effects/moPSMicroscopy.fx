// Translucent tissue under a microscope: the texture, brightened towards the
// rims where the surface turns away from the eye.
#fragment psMicroscopyColor
uniform sampler2D tex;
void psMicroscopyColor(inout PSState s) {
    vec3 n = normalize(s.tex[2].xyz);
    vec3 toEye = normalize(s.tex[3].xyz);
    float rim = pow(1.0 - abs(dot(n, toEye)), 2.0);
    vec4 base = texture(tex, s.tex[0].xy);
    s.diffuse = vec4(base.rgb * (0.7 + 0.3 * rim) + vec3(0.35, 0.45, 0.5) * rim, base.a);
    s.outColor[0] = s.diffuse;
}
#endfragment

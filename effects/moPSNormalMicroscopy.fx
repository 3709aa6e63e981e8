// The microscopy look with a normal map bending the surface normal.
#fragment psNormalMicroscopyColor
uniform sampler2D diffuseTex;
uniform sampler2D normalTex;
uniform mat4 worldMat;
void psNormalMicroscopyColor(inout PSState s) {
    vec3 n = normalize(s.tex[2].xyz);
    vec3 t = normalize(abs(n.y) < 0.99 ? cross(vec3(0.0, 1.0, 0.0), n) : vec3(1.0, 0.0, 0.0));
    vec3 b = cross(n, t);
    vec3 bump = texture(normalTex, s.tex[0].xy).xyz * 2.0 - 1.0;
    n = normalize(t * bump.x + b * bump.y + n * max(bump.z, 0.2));
    s.normal = n;
    vec3 toEye = normalize(s.tex[3].xyz);
    float rim = pow(1.0 - abs(dot(n, toEye)), 2.0);
    vec4 base = texture(diffuseTex, s.tex[0].xy);
    s.diffuse = vec4(base.rgb * (0.7 + 0.3 * rim) + vec3(0.35, 0.45, 0.5) * rim, base.a);
    s.outColor[0] = s.diffuse;
}
#endfragment

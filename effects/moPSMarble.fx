// Polished marble: a veined base colour under a fresnel-weighted mix of the
// reflected and the refracted surroundings from the object's cube map.
#fragment psMarbleFirst
uniform vec4 marbleColor;
uniform vec4 baseColor;
void psMarbleFirst(inout PSState s) {
    s.normal = normalize(s.tex[2].xyz);
    vec3 p = s.tex[1].xyz * 1.7;
    float phase = p.x * 2.1 + sin(p.y * 3.3 + sin(p.z * 4.7) * 1.5) * 2.0;
    float veins = pow(1.0 - abs(sin(phase)), 6.0);
    // A vein is about 0.2 of the phase wide. Where one pixel spans more of
    // the phase, the veins break into dots between pixels: there they fade
    // to their mean over the pixel, 0.092.
    veins = mix(veins, 0.092, smoothstep(0.15, 0.6, fwidth(phase)));
    s.diffuse = vec4(mix(baseColor.rgb, marbleColor.rgb * 0.35, veins), 1.0);
}
#endfragment

#fragment psMarbleSecond
uniform samplerCube environment;
uniform float fresnelFactor;
uniform float refractionIndex;
void psMarbleSecond(inout PSState s) {
    vec3 n = s.normal;
    vec3 toEye = normalize(s.tex[3].xyz);
    vec3 reflected = texture(environment, reflect(-toEye, n)).rgb;
    vec3 refracted = texture(environment, refract(-toEye, n, 1.0 / refractionIndex)).rgb;
    float fresnel = fresnelFactor + (1.0 - fresnelFactor) * pow(1.0 - max(dot(n, toEye), 0.0), 5.0);
    vec3 colour = mix(s.diffuse.rgb * 0.6 + refracted * 0.4, reflected, fresnel * 0.6);
    s.diffuse = vec4(colour, 1.0);
    s.outColor[0] = s.diffuse;
}
#endfragment

// Ray casting through the density volume from the entry point (front face)
// to the exit point (the back-face image), front to back: colour and opacity
// from the transfer function, shaded by the gradient stored in the volume.
// The slime values tint and wobble the surface.
#fragment psVolume
uniform sampler3D densityTex;
uniform sampler2D transferTex;
uniform sampler2D backfaceTex;
uniform int maxDim;
uniform float slimeFactor;
uniform float slimeX;
uniform float rotation;
uniform float invFarMinusNear;
void psVolume(inout PSState s) {
    vec2 screen = vec2(0.5 + 0.5 * s.tex[7].x / s.tex[7].w, 0.5 - 0.5 * s.tex[7].y / s.tex[7].w);
    vec3 entry = s.tex[0].xyz;
    vec3 exit = texture(backfaceTex, screen).xyz;
    vec3 ray = exit - entry;
    float len = length(ray);
    if (len < 1e-4)
        discard;
    int steps = min(maxDim, 64);
    vec3 step = ray / float(steps);
    vec4 sum = vec4(0.0);
    // Start each ray a fixed fraction of a step in, different per pixel, so
    // that the step pattern shows as fine grain instead of rings.
    float jitter = fract(52.9829189 * fract(dot(s.fragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec3 p = entry + step * jitter;
    for (int i = 0; i < steps && sum.a < 0.95; ++i) {
        vec4 voxel = texture(densityTex, p);
        float density = voxel.r;
        vec4 colour = texture(transferTex, vec2(density, 0.5));
        vec3 gradient = vec3(voxel.g, voxel.a, voxel.b) * 2.0 - 1.0;
        float shade = 0.4 + 0.6 * abs(dot(normalize(gradient + 1e-5), normalize(-ray)));
        float wobble = slimeFactor * 0.5 * (0.5 + 0.5 * sin(p.y * 20.0 + slimeX + rotation));
        colour.rgb = mix(colour.rgb * shade, vec3(0.35, 0.9, 0.45), wobble * colour.a);
        colour.a *= 0.5;
        sum.rgb += (1.0 - sum.a) * colour.a * colour.rgb;
        sum.a += (1.0 - sum.a) * colour.a;
        p += step;
    }
    s.outColor[0] = sum;
    // The depth image gets the proxy box's distance only where the ray
    // found the head (the material blends, the second target too): where
    // it passes through empty space the depth of what lies behind stays,
    // and ambient occlusion draws no box round the head.
    s.outColor[1] = vec4(s.tex[7].w * invFarMinusNear, 0.0, 0.0, sum.a > 0.5 ? 1.0 : 0.0);
}
#endfragment

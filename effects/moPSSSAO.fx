// Screen-space ambient occlusion from the depth image. The pixel's position
// is its view ray times its depth; the surface normal comes from the
// position's screen derivatives. Each of the 32 sphere points, mirrored by
// the pixel's random normal and turned into the normal's hemisphere, gives
// a point near the surface (within a radius proportional to the distance,
// so the effect keeps its size on screen); it counts as occluded when the
// depth image shows a surface in front of it, unless that surface is much
// nearer than the radius (a foreground object before the background).
#fragment psSSAO
uniform vec4 spherePoints[32];
uniform sampler2D randNormalTex;
uniform sampler2D normalDepthTex;
uniform sampler2D sourceTex;
void psSSAO(inout PSState s) {
    vec2 uv = s.tex[0].xy;
    vec4 colour = texture(sourceTex, uv);
    float depth = texture(normalDepthTex, uv).r;
    vec3 p = s.tex[1].xyz * depth;
    vec2 scale = s.tex[2].xy;
    vec3 n = cross(dFdx(p), dFdy(p));
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, -1.0);
    if (dot(n, p) > 0.0)
        n = -n; // towards the camera
    vec3 random = texelFetch(randNormalTex, ivec2(s.fragCoord.xy) % textureSize(randNormalTex, 0), 0).xyz;
    random = normalize(random * 2.0 - 1.0 + vec3(1e-4));
    float radius = 0.06 * depth;
    float occlusion = 0.0;
    for (int i = 0; i < 32; ++i) {
        vec3 offset = reflect(spherePoints[i].xyz, random);
        offset *= dot(offset, n) < 0.0 ? -1.0 : 1.0;
        vec3 q = p + (offset + 0.05 * n) * radius;
        vec2 at = vec2(0.5 + 0.5 * q.x / q.z * scale.x, 0.5 - 0.5 * q.y / q.z * scale.y);
        float surface = texture(normalDepthTex, at).r;
        float inFront = q.z - surface;
        float range = clamp(radius / max(abs(depth - surface), 1e-6), 0.0, 1.0);
        occlusion += inFront > 0.02 * radius ? range : 0.0;
    }
    float light = clamp(1.0 - 1.6 * occlusion / 32.0, 0.25, 1.0);
    s.outColor[0] = vec4(colour.rgb * light, colour.a);
}
#endfragment

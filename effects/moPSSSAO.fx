// Screen-space ambient occlusion from the depth image. The pixel's position
// is its view ray times its depth; the surface normal comes from the
// position's screen derivatives. Each of the 32 sphere points, mirrored by
// the pixel's random normal and turned into the normal's hemisphere, gives
// a point near the surface within a radius of one scene unit (the size of a
// crease or a contact, whatever the distance; at least six pixels, or a
// surface's own slope from pixel to pixel would pass for occlusion); it
// counts as occluded when
// the depth image shows a surface in front of it by no more than two radii:
// a nearer surface is another object before the background, and darkening
// the background beside it drew halos round every object. Across a
// silhouette the depth image is read texel by texel: filtered there it
// gives a depth between the object and what lies behind, a surface that is
// not there.
#fragment psSSAO
uniform vec4 spherePoints[32];
uniform sampler2D randNormalTex;
uniform sampler2D normalDepthTex;
uniform sampler2D sourceTex;
uniform float invFarMinusNear;
// The depth image at a point: filtered where the texels around it agree (a
// smooth surface between texel centres), the nearest texel where they do
// not (across a silhouette the filtered depth lies between the object and
// what is behind it, on a surface that is not there).
float psSSAODepth(vec2 at, float tolerance) {
    ivec2 size = textureSize(normalDepthTex, 0);
    ivec2 texel = ivec2(floor(at * vec2(size)));
    if (any(lessThan(texel, ivec2(0))) || any(greaterThanEqual(texel, size)))
        return 0.0; // outside the picture: nothing known
    float nearest = texelFetch(normalDepthTex, texel, 0).r;
    float filtered = texture(normalDepthTex, at).r;
    return abs(filtered - nearest) < tolerance ? filtered : nearest;
}
vec3 psSSAOPosition(vec2 at, vec3 ray, float tolerance) {
    return ray * psSSAODepth(at, tolerance);
}
void psSSAO(inout PSState s) {
    vec2 uv = s.tex[0].xy;
    vec4 colour = texture(sourceTex, uv);
    vec2 scale = s.tex[2].xy;
    vec2 size = vec2(textureSize(normalDepthTex, 0));
    float depth = texelFetch(normalDepthTex, ivec2(uv * size), 0).r;
    s.outColor[0] = colour;
    if (depth <= 0.0)
        return; // nothing was drawn here
    // One scene unit in the depth image's units (distances times
    // invFarMinusNear), but at least six pixels.
    float radius = max(invFarMinusNear, 12.0 * depth / (scale.y * size.y));
    // Texels that differ by more than this meet at a silhouette: there the
    // filtered depth is not a surface. (A plane seen at a grazing angle
    // changes by a few per cent of its distance from texel to texel; read
    // texel by texel it would pass its own steps for occlusion.)
    float tolerance = max(radius, 0.05 * depth);
    vec3 ray = s.tex[1].xyz;
    vec3 p = ray * depth;
    // The normal from the neighbours on the nearer side in each direction,
    // so that it does not bend across an object's silhouette.
    vec2 texel = 1.0 / size;
    vec3 rayStep = vec3(2.0 * texel.x / scale.x, -2.0 * texel.y / scale.y, 0.0);
    vec3 left = psSSAOPosition(uv - vec2(texel.x, 0.0), ray - vec3(rayStep.x, 0.0, 0.0), tolerance);
    vec3 right = psSSAOPosition(uv + vec2(texel.x, 0.0), ray + vec3(rayStep.x, 0.0, 0.0), tolerance);
    vec3 up = psSSAOPosition(uv - vec2(0.0, texel.y), ray - vec3(0.0, rayStep.y, 0.0), tolerance);
    vec3 down = psSSAOPosition(uv + vec2(0.0, texel.y), ray + vec3(0.0, rayStep.y, 0.0), tolerance);
    vec3 dx = abs(right.z - p.z) < abs(p.z - left.z) ? right - p : p - left;
    vec3 dy = abs(down.z - p.z) < abs(p.z - up.z) ? down - p : p - up;
    vec3 n = cross(dx, dy);
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, -1.0);
    if (dot(n, p) > 0.0)
        n = -n; // towards the camera
    vec3 random = texelFetch(randNormalTex, ivec2(s.fragCoord.xy) % textureSize(randNormalTex, 0), 0).xyz;
    random = normalize(random * 2.0 - 1.0 + vec3(1e-4));
    // Per pixel once: the random mirror and the normal scaled to the radius,
    // the sample's lift above the surface, the screen mapping.
    vec3 mirror = 2.0 * random;
    vec3 nr = n * radius;
    vec3 lifted = p + 0.15 * nr;
    vec2 toScreen = vec2(0.5, -0.5) * scale;
    float invRadius = 1.0 / radius;
    float occlusion = 0.0;
    for (int i = 0; i < 32; ++i) {
        vec3 point = spherePoints[i].xyz;
        vec3 offset = point - dot(point, random) * mirror; // reflect(point, random)
        float side = dot(offset, nr);
        vec3 q = lifted + (side < 0.0 ? -offset : offset) * radius;
        vec2 at = vec2(0.5) + toScreen * q.xy / q.z;
        float surface = psSSAODepth(at, tolerance);
        // Only a surface close in front of the sample point (within one
        // radius, fading out at two) shades it: one farther in front is
        // another object floating before this one.
        float range = clamp(2.0 - (q.z - surface) * invRadius, 0.0, 1.0);
        // And only one that rises above the pixel's tangent plane: at a
        // curved object's rim the normal from the neighbours is rough, and
        // the object's own surface just beside the pixel drew a dark rim.
        vec3 v = vec3(q.xy / q.z * surface, surface) - p;
        float rising = smoothstep(0.1, 0.5, dot(v, n) / max(length(v), 1e-9));
        occlusion += q.z > surface && surface > 0.0 ? range * rising : 0.0;
    }
    float light = clamp(1.0 - 1.6 * occlusion / 32.0, 0.25, 1.0);
    s.outColor[0] = vec4(colour.rgb * light, colour.a);
}
#endfragment

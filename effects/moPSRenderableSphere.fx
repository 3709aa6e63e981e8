// The sphere's pixel fragment: the eye ray through the proxy meets the
// sphere, or the fragment is dropped; the hit gives the normal, the texture
// coordinates and the true depth.
#fragment psSphere
uniform vec4 cameraPos;
uniform float sphereRadius;
uniform vec4 spherePos;
uniform mat4 viewProjMatT;
uniform float invFarMinusNear;
uniform mat4 lightViewProjMat;
uniform mat4 sideViewProjMat;
uniform float lightInvFarMinusNear;
void psSphere(inout PSState s) {
    vec3 origin = cameraPos.xyz;
    vec3 direction = normalize(s.tex[1].xyz - origin);
    vec3 oc = origin - spherePos.xyz;
    float b = dot(oc, direction);
    float c = dot(oc, oc) - sphereRadius * sphereRadius;
    float h = b * b - c;
    if (h < 0.0)
        discard;
    float t = -b - sqrt(h);
    if (t < 0.0)
        t = -b + sqrt(h); // the eye is inside the sphere
    vec3 hit = origin + direction * t;
    vec3 n = normalize(hit - spherePos.xyz);
    s.normal = n;
    s.tex[1] = vec4(hit, 1.0);
    s.tex[2] = vec4(n, 0.0);
    s.tex[3] = vec4(origin - hit, 0.0);
    s.tex[0] = vec4(0.5 + atan(n.z, n.x) / 6.2831853, 0.5 - asin(n.y) / 3.1415927, 0.0, 1.0);
    // viewProjMatT holds the transposed view-projection: v * M is the row-vector product.
    vec4 clip = vec4(hit, 1.0) * viewProjMatT;
    s.depth = clip.z / clip.w;
    // The hit's value in a depth image, and where it lies in the light's view
    // and side view for a lit material's shadow lookups (what the vertex
    // stage interpolates belongs to the proxy box).
    s.value[7] = vec4(clip.w * invFarMinusNear, 0.0, 0.0, 0.0);
    vec4 light = mul(vec4(hit, 1.0), lightViewProjMat);
    vec4 side = mul(vec4(hit, 1.0), sideViewProjMat);
    s.tex[4] = vec4(light.xy, light.w, light.w * lightInvFarMinusNear);
    s.tex[5] = vec4(side.xy, side.w, side.w * lightInvFarMinusNear);
}
#endfragment

// The spline tube's own vertex fragment. The tube mesh is straight along its
// local z axis from zMin to zMin + zDimension; its frame texture holds one
// frame per slice (rows side, up, forward, position of the spline's frame at
// u = slice / (nbSlices - 1)). A vertex at height z is placed in the frame
// interpolated between the two slices around it: its x and y go along side
// and up, its z is replaced by the curve position. Runs after the material's
// first vertex fragment and redoes the standard interpolators (world
// position and normal) for the bent vertex.
#fragment splineAlignment
uniform sampler2D splineFrames;
uniform float zMin;
uniform float zDimension;
uniform int nbSlices;
uniform mat4 worldViewProjMat;
uniform mat4 worldMat;
mat4 splineAlignmentFrame(int slice) {
    return mat4(texelFetch(splineFrames, ivec2(0, slice), 0),
                texelFetch(splineFrames, ivec2(1, slice), 0),
                texelFetch(splineFrames, ivec2(2, slice), 0),
                texelFetch(splineFrames, ivec2(3, slice), 0));
}
void splineAlignment(inout VSState s) {
    float along = clamp((s.position.z - zMin) / max(zDimension, 1e-6), 0.0, 1.0);
    float t = along * float(max(nbSlices - 1, 1));
    int slice = min(int(floor(t)), max(nbSlices - 2, 0));
    float f = t - float(slice);
    mat4 a = splineAlignmentFrame(slice);
    mat4 b = splineAlignmentFrame(min(slice + 1, nbSlices - 1));
    // Column i of these matrices is row i of the frame (texel i).
    vec3 side = mix(a[0].xyz, b[0].xyz, f);
    vec3 up = mix(a[1].xyz, b[1].xyz, f);
    vec3 forward = mix(a[2].xyz, b[2].xyz, f);
    vec3 centre = mix(a[3].xyz, b[3].xyz, f);
    vec4 p = vec4(centre + s.position.x * side + s.position.y * up, 1.0);
    vec3 n = s.normal.x * side + s.normal.y * up + s.normal.z * forward;
    s.outPosition = mul(p, worldViewProjMat);
    s.worldPosition = mul(p, worldMat);
    vec3 worldNormal = mul(vec4(n, 0.0), worldMat).xyz;
    s.worldNormal = dot(worldNormal, worldNormal) > 0.0 ? normalize(worldNormal) : worldNormal;
    s.outTex[1] = s.worldPosition;
    s.outTex[2] = vec4(s.worldNormal, 0.0);
    // The bent place, for the fragments after this one (light and velocity).
    s.position = p.xyz;
}
#endfragment

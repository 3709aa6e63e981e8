// Ambient occlusion, vertex side: the quad as it is, and for the pixel side
// the view ray through each corner scaled to unit depth (tex[1]) and the
// projection's scale from view to clip space (tex[2].xy), both from the
// inverse projection.
#fragment vsSSAO
uniform mat4 invProjMat;
void vsSSAO(inout VSState s) {
    s.outPosition = vec4(s.position, 1.0);
    s.outTex[0] = s.tex[0];
    vec4 far = mul(vec4(s.position.xy, 1.0, 1.0), invProjMat);
    vec3 ray = far.xyz / far.w;
    s.outTex[1] = vec4(ray / ray.z, 0.0);
    s.outTex[2] = vec4(1.0 / invProjMat[0][0], 1.0 / invProjMat[1][1], 0.0, 0.0);
}
#endfragment

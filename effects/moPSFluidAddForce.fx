// Adds a force around one grid position as a Gaussian splat:
// u += force dt exp(-|p - impulsePos|^2 / impulseRadius).
#fragment fluidAddForcePS
uniform float dt;
uniform float impulseRadius;
uniform vec2 force;
uniform vec2 impulsePos;
uniform sampler2D u;
void fluidAddForcePS(inout PSState s) {
    vec2 size = vec2(textureSize(u, 0));
    vec2 here = (floor(s.tex[0].xy * size) + 0.5) / size;
    vec2 d = here - impulsePos;
    float splat = exp(-dot(d, d) / impulseRadius);
    vec4 velocity = texture(u, here);
    s.outColor[0] = vec4(velocity.xy + force * dt * splat, 0.0, 1.0);
}
#endfragment
// The same splats for up to 64 grid positions in one pass, in the order
// given, each added to what the ones before it left:
// impulses[i].xy is the position, impulses[i].zw the force.
#fragment fluidAddForcesPS
uniform float dt;
uniform float impulseRadius;
uniform int impulseCount;
uniform vec4 impulses[64];
uniform sampler2D u;
void fluidAddForcesPS(inout PSState s) {
    vec2 size = vec2(textureSize(u, 0));
    vec2 here = (floor(s.tex[0].xy * size) + 0.5) / size;
    vec2 velocity = texture(u, here).xy;
    for (int i = 0; i < impulseCount; ++i) {
        vec2 d = here - impulses[i].xy;
        float splat = exp(-dot(d, d) / impulseRadius);
        velocity = velocity + impulses[i].zw * dt * splat;
    }
    s.outColor[0] = vec4(velocity, 0.0, 1.0);
}
#endfragment

// Parallax-occlusion mapping: the view ray steps down into the height map
// (white is high) until it passes below the surface, then the diffuse and
// normal maps are read at the point found. Render target 1 receives the
// normal-depth value.
#fragment psParallaxColor
uniform sampler2D diffuseTex;
uniform sampler2D normalTex;
uniform sampler2D heightTex;
void psParallaxColor(inout PSState s) {
    vec3 n = normalize(s.tex[2].xyz);
    vec3 t = normalize(abs(n.y) < 0.99 ? cross(vec3(0.0, 1.0, 0.0), n) : vec3(1.0, 0.0, 0.0));
    vec3 b = cross(n, t);
    vec3 toEye = normalize(s.tex[3].xyz);
    vec3 view = vec3(dot(toEye, t), dot(toEye, b), dot(toEye, n));
    const int steps = 12;
    float layer = 1.0 / float(steps);
    vec2 shift = -view.xy / max(view.z, 0.2) * 0.06 * layer;
    vec2 uv = s.tex[0].xy;
    float depth = 0.0;
    float height = 1.0 - texture(heightTex, uv).r;
    for (int i = 0; i < steps && depth < height; ++i) {
        uv += shift;
        depth += layer;
        height = 1.0 - texture(heightTex, uv).r;
    }
    // The relief's own slope tilts the normal too: a dent in the floor or
    // a letter in the wall is lit on the side that faces the light and
    // shaded on the other (the height image spans 0.06 of the texture
    // across its range; its slopes are drawn three times as steep, or a
    // dent a few hundredths deep would not show on a dark floor).
    vec2 texel = 1.0 / vec2(textureSize(heightTex, 0));
    vec2 slope = vec2(texture(heightTex, uv + vec2(texel.x, 0.0)).r -
                          texture(heightTex, uv - vec2(texel.x, 0.0)).r,
                      texture(heightTex, uv + vec2(0.0, texel.y)).r -
                          texture(heightTex, uv - vec2(0.0, texel.y)).r) /
                 (2.0 * texel) * 0.06 * 3.0;
    vec3 bump = texture(normalTex, uv).xyz * 2.0 - 1.0;
    bump = vec3(bump.xy - slope, max(bump.z, 0.2));
    s.normal = normalize(t * bump.x + b * bump.y + n * bump.z);
    float light = 0.35 + 0.65 * max(dot(s.normal, normalize(vec3(-0.4, 1.0, -0.3))), 0.0);
    s.diffuse = texture(diffuseTex, uv);
    s.outColor[0] = vec4(s.diffuse.rgb * light * (1.0 - 0.35 * depth), s.diffuse.a);
    s.outColor[1] = vec4(s.tex[6].x, 0.0, 0.0, 1.0);
}
#endfragment

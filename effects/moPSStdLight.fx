// The light's pixel fragment: diffuse and specular shading, an ambient
// share, and shadows from the light's depth image. The light has one depth
// image, taken from its own view: a lookup through its side view (moved
// sideways) reads that image at the wrong place and drew a faint copy of
// every shadow beside the object, so the side view is not looked up.
#fragment stdLightPS
uniform vec4 lightPos;
uniform vec4 lightColor;
uniform vec4 ambientFactor;
uniform float shininess;
uniform float specularFactor;
uniform sampler2D lightDepthTex;

float stdLightPS_lit(vec4 p, float bias) {
    if (p.z <= 0.0)
        return 1.0;
    vec2 uv = vec2(0.5 + 0.5 * p.x / p.z, 0.5 - 0.5 * p.y / p.z);
    float stored = texture(lightDepthTex, uv).r;
    // 0 means nothing was drawn there (the clear colour and the border).
    return (stored > 0.0 && stored + bias < p.w) ? 0.0 : 1.0;
}

void stdLightPS(inout PSState s) {
    vec3 n = normalize(s.normal);
    vec3 toEye = normalize(s.tex[3].xyz);
    // Materials that set no light values (alpha 0) get a white light from
    // above and a moderate ambient share.
    bool given = lightColor.a > 0.0;
    vec3 toLight = given ? normalize(lightPos.xyz - s.tex[1].xyz) : normalize(vec3(-0.4, 1.0, -0.3));
    vec3 light = given ? lightColor.rgb : vec3(1.0);
    vec3 ambient = given ? ambientFactor.rgb : vec3(0.35);
    float facing = dot(n, toLight);
    float diffuse = max(facing, 0.0);
    // Depths are distances times 0.5 / (far - near): a bias of about 0.05
    // units where the surface faces the light, growing with the slope (a
    // curved surface turning away from the light must not shadow itself
    // texel by texel).
    float slope = sqrt(max(1.0 - facing * facing, 0.0)) / max(facing, 0.05);
    float bias = 0.00005 * (1.0 + min(4.0 * slope, 19.0));
    float specular = 0.0;
    if (diffuse > 0.0)
        specular = pow(max(dot(reflect(-toLight, n), toEye), 0.0), max(shininess, 1.0) * 4.0) *
                   specularFactor;
    float shadow = stdLightPS_lit(s.tex[4], bias);
    vec3 colour = s.diffuse.rgb * (ambient * 0.7 + light * diffuse * 0.75 * shadow) +
                  light * specular * 0.3 * shadow;
    s.value[0] = vec4(colour, s.diffuse.a);
}
#endfragment

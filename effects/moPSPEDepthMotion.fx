// Motion blur: NumberOfPostProcessSamples samples of the source along the
// pixel's screen velocity (texture units per frame, this frame's and the
// last one's averaged), scaled by PixelBlurConst to the motion of a
// hundredth of a second and centred on the pixel. A still pixel reads its
// own texel every time and stays sharp.
#fragment psDepthMotion
uniform float PixelBlurConst;
uniform int NumberOfPostProcessSamples;
uniform sampler2D sourceTexture;
uniform sampler2D velocityTexture;
uniform sampler2D prevVelocityTexture;
void psDepthMotion(inout PSState s) {
    vec2 uv = s.tex[0].xy;
    vec2 velocity = 0.5 * (texture(velocityTexture, uv).xy + texture(prevVelocityTexture, uv).xy);
    vec2 blur = velocity * PixelBlurConst;
    int count = max(NumberOfPostProcessSamples, 1);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < count; ++i) {
        float t = count > 1 ? float(i) / float(count - 1) - 0.5 : 0.0;
        sum += texture(sourceTexture, uv - blur * t);
    }
    s.outColor[0] = sum / float(count);
}
#endfragment

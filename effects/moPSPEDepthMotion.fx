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
    // At most 12 samples: a loop of fixed length runs faster on the CPU
    // renderer.
    int count = clamp(NumberOfPostProcessSamples, 1, 12);
    float spacing = count > 1 ? 1.0 / float(count - 1) : 0.0;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) {
        if (i < count)
            sum += texture(sourceTexture, uv - blur * (float(i) * spacing - 0.5 * float(count > 1)));
    }
    s.outColor[0] = sum / float(count);
}
#endfragment

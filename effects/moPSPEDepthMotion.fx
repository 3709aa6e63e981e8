// Motion blur: NumberOfPostProcessSamples samples of the source along the
// pixel's screen velocity (texture units per frame, this frame's and the
// last one's averaged), centred on the pixel. PixelBlurConst (0.01 / frame
// time) scales a frame's motion to that of a hundredth of a second; the
// blur spans two and a half of those, the motion of 1/40 s (a film camera's
// shutter): over 1/100 s it was a third of a frame's motion at 30 frames a
// second, under a pixel for most of what moves. A still pixel reads its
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
    vec2 blur = velocity * PixelBlurConst * 2.5;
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

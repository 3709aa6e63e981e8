#pragma once

#include "render/device/moDeviceResource.h"

#include <string>
#include <vector>

enum class moShaderStage { vertex, pixel };

// A linked, compiled shader stage (a separable GL program) with the uniforms
// it declares: what LinkShader produces and CreateVertexShader /
// CreatePixelShader and the constant table are made from.
class moShaderCode final : public moDeviceResource {
public:
    struct Uniform {
        std::string name;
        unsigned glType;
        int arraySize;
        int location;
        int samplerStage; // sampler uniforms: the stage to SetTexture on; -1 otherwise
    };

    moShaderStage getStage() const { return stage_; }
    unsigned getProgram() const { return program_; }
    const std::vector<Uniform>& getUniforms() const { return uniforms_; }
    const std::string& getSource() const { return source_; }
    // Where the device puts the half-pixel offset of vertex stages (-1: none).
    int getPixelOffsetLocation() const { return pixelOffsetLocation_; }
    // The render-target size the offset was last set for (kept by the device).
    mutable int offsetTargetWidth = 0;
    mutable int offsetTargetHeight = 0;

    // Compiles GLSL source into a separable program. On failure answers null
    // and the compiler's log in `log`.
    static moShaderCode* compile(moShaderStage stage, const std::string& source, std::string& log);

private:
    moShaderCode(moShaderStage stage, unsigned program, std::string source);
    ~moShaderCode() override;

    moShaderStage stage_;
    unsigned program_;
    std::string source_;
    std::vector<Uniform> uniforms_;
    int pixelOffsetLocation_ = -1;
};

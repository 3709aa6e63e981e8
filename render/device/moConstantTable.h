#pragma once

#include "math/dxmath.h"
#include "render/device/moDeviceResource.h"
#include "render/device/moShaderCode.h"

#include <cstdint>
#include <string_view>

// The constants and samplers of one shader stage, set by name (the
// counterpart of ID3DXConstantTable). Matrices are given in D3DX layout and
// act as row-vector transforms in the shader. A name the shader does not use
// is ignored.
class moConstantTable final : public moDeviceResource {
public:
    static constexpr std::uint32_t noSampler = 0xffffffffu;

    void SetMatrix(std::string_view name, const dx::Matrix* matrix);
    void SetFloat(std::string_view name, float value);
    void SetFloatArray(std::string_view name, const float* values, std::uint32_t count);
    void SetVector(std::string_view name, const dx::Vec4* vector);
    void SetVectorArray(std::string_view name, const dx::Vec4* vectors, std::uint32_t count);
    void SetInt(std::string_view name, int value);
    // The stage to use with SetTexture and SetSamplerState for a sampler of
    // this shader (vertex samplers answer D3DVERTEXTEXTURESAMPLER0 + n);
    // noSampler for an unknown name.
    std::uint32_t GetSamplerIndex(std::string_view name) const;
    bool hasConstant(std::string_view name) const { return find(name) != nullptr; }
    // Reads up to `count` floats of a float constant back from the shader (for
    // tests and diagnostics); false for a name the shader does not use.
    bool GetFloats(std::string_view name, float* out, std::uint32_t count) const;

    // Makes the table of a linked shader stage; the caller owns one reference.
    static moConstantTable* create(moShaderCode* code);
    // Serves another linked program from now on (see moDeviceShader::replaceCode).
    void replaceCode(moShaderCode* code);

private:
    explicit moConstantTable(moShaderCode* code);
    ~moConstantTable() override;
    const moShaderCode::Uniform* find(std::string_view name) const;
    void setFloats(std::string_view name, const float* registers, std::uint32_t registerCount,
                   std::uint32_t floatsPerRegister);

    moShaderCode* code_;
};

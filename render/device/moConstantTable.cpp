/*
 * Writes named shader constants into the uniforms of one linked GL program and reads them back.
 * The setters look a name up in the shader code's uniform list, and float data goes through
 * setFloats, which repacks register-style floats into the declared type. Values go straight into
 * the program, so it need not be in use, and they stay there between draws. The table holds a
 * counted reference to the code; after replaceCode, values set earlier stay behind in the old
 * program.
 */
#include "render/device/moConstantTable.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <vector>

// The code must not be null here; create tests that first.
moConstantTable::moConstantTable(moShaderCode* code) : moDeviceResource(nullptr), code_(code) {
    code_->AddRef();
}

moConstantTable::~moConstantTable() {
    code_->Release();
}

// The new code gains its reference before the old one is dropped, so passing the code already held
// cannot destroy it in between.
void moConstantTable::replaceCode(moShaderCode* code) {
    code->AddRef();
    code_->Release();
    code_ = code;
}

moConstantTable* moConstantTable::create(moShaderCode* code) {
    return code != nullptr ? new moConstantTable(code) : nullptr;
}

// The result points into the shader code's own list, so it must not be used after replaceCode.
const moShaderCode::Uniform* moConstantTable::find(std::string_view name) const {
    for (const auto& uniform : code_->getUniforms()) {
        if (uniform.name == name)
            return &uniform;
    }
    return nullptr;
}

// A uniform that is no sampler has a negative stage and gets the same answer as an unknown name.
std::uint32_t moConstantTable::GetSamplerIndex(std::string_view name) const {
    const auto* uniform = find(name);
    return uniform != nullptr && uniform->samplerStage >= 0
               ? static_cast<std::uint32_t>(uniform->samplerStage)
               : noSampler;
}

// Writes `registerCount` registers of up to four floats, of which the first
// `floatsPerRegister` are meaningful, into a uniform of whatever float type it
// was declared with, the way shader constant registers fill a declaration.
void moConstantTable::setFloats(std::string_view name, const float* registers,
                                std::uint32_t registerCount, std::uint32_t floatsPerRegister) {
    const auto* uniform = find(name);
    if (uniform == nullptr || uniform->location < 0 || registerCount == 0)
        return;
    const GLuint program = code_->getProgram();
    const GLint location = uniform->location;
    int components = 0;
    switch (uniform->glType) {
    case GL_FLOAT:
        components = 1;
        break;
    case GL_FLOAT_VEC2:
        components = 2;
        break;
    case GL_FLOAT_VEC3:
        components = 3;
        break;
    case GL_FLOAT_VEC4:
        components = 4;
        break;
    case GL_INT:
    case GL_BOOL:
        // The cast cuts off the fraction: 2.9 becomes 2 and -1.5 becomes -1.
        glProgramUniform1i(program, location, static_cast<GLint>(registers[0]));
        return;
    case GL_FLOAT_MAT4: {
        // A matrix takes four registers, one per row of the D3DX layout.
        const std::uint32_t matrices =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(uniform->arraySize),
                                    floatsPerRegister == 16 ? registerCount : registerCount / 4);
        // Without transposition four consecutive floats become a GLSL column, which makes matrix
        // times vector there act as a row-vector transform. Twelve vectors sent to a mat4[2] make
        // 12 / 4 = 3 matrices, cut to 2.
        glProgramUniformMatrix4fv(program, location, static_cast<GLsizei>(matrices), GL_FALSE,
                                  registers);
        return;
    }
    default:
        return;
    }
    const std::uint32_t count =
        std::min<std::uint32_t>(registerCount, static_cast<std::uint32_t>(uniform->arraySize));
    // Small constants (all but long arrays) are packed on the stack: constants
    // are set many times a frame.
    const std::size_t needed =
        static_cast<std::size_t>(count) * static_cast<std::size_t>(components);
    // Both buffers start at zero, so missing components are sent as 0: one float for a vec4 gives
    // (v, 0, 0, 0). Sixteen vec4 values fill the 64 floats; seventeen need the vector.
    std::array<float, 64> small{};
    std::vector<float> large;
    if (needed > small.size())
        large.assign(needed, 0.0f);
    float* packed = needed > small.size() ? large.data() : small.data();
    // The strides differ: for a vec3 array fed with four-float registers, register 2 is read from
    // index 8 and written from index 6, without its fourth float.
    for (std::uint32_t r = 0; r < count; ++r) {
        for (int c = 0; c < components && static_cast<std::uint32_t>(c) < floatsPerRegister; ++c)
            packed[r * static_cast<std::uint32_t>(components) + static_cast<std::uint32_t>(c)] =
                registers[r * floatsPerRegister + static_cast<std::uint32_t>(c)];
    }
    const auto n = static_cast<GLsizei>(count);
    switch (components) {
    case 1:
        glProgramUniform1fv(program, location, n, packed);
        break;
    case 2:
        glProgramUniform2fv(program, location, n, packed);
        break;
    case 3:
        glProgramUniform3fv(program, location, n, packed);
        break;
    default:
        glProgramUniform4fv(program, location, n, packed);
        break;
    }
}

// One register of 16 floats tells setFloats that this is a whole matrix, not a row.
void moConstantTable::SetMatrix(std::string_view name, const dx::Matrix* matrix) {
    setFloats(name, matrix->data(), 1, 16);
}

void moConstantTable::SetFloat(std::string_view name, float value) {
    setFloats(name, &value, 1, 1);
}

// The count is in floats and the divisions round down: 10 floats give a vec3 array 3 elements, and
// the tenth is dropped.
void moConstantTable::SetFloatArray(std::string_view name, const float* values,
                                    std::uint32_t count) {
    const auto* uniform = find(name);
    if (uniform == nullptr)
        return;
    // A scalar array takes one float per element; a vector or matrix declaration
    // is filled with consecutive floats.
    switch (uniform->glType) {
    case GL_FLOAT:
        setFloats(name, values, count, 1);
        break;
    case GL_FLOAT_VEC2:
        setFloats(name, values, count / 2, 2);
        break;
    case GL_FLOAT_VEC3:
        setFloats(name, values, count / 3, 3);
        break;
    case GL_FLOAT_MAT4:
        setFloats(name, values, count / 16, 16);
        break;
    default:
        setFloats(name, values, count / 4, 4);
        break;
    }
}

void moConstantTable::SetVector(std::string_view name, const dx::Vec4* vector) {
    setFloats(name, &vector->x, 1, 4);
}

void moConstantTable::SetVectorArray(std::string_view name, const dx::Vec4* vectors,
                                     std::uint32_t count) {
    setFloats(name, &vectors->x, count, 4);
}

// Integers are written directly, because a float loses precision above 2^24: 16777217 would arrive
// as 16777216.
void moConstantTable::SetInt(std::string_view name, int value) {
    const auto* uniform = find(name);
    if (uniform == nullptr || uniform->location < 0)
        return;
    if (uniform->glType == GL_INT || uniform->glType == GL_BOOL) {
        glProgramUniform1i(code_->getProgram(), uniform->location, value);
        return;
    }
    const float asFloat = static_cast<float>(value);
    setFloats(name, &asFloat, 1, 1);
}

bool moConstantTable::GetFloats(std::string_view name, float* out, std::uint32_t count) const {
    const auto* uniform = find(name);
    if (uniform == nullptr || uniform->location < 0 || count == 0)
        return false;
    // The size is in bytes and limits what GL may write to `out`.
    glGetnUniformfv(code_->getProgram(), uniform->location,
                    static_cast<GLsizei>(count * sizeof(float)), out);
    return true;
}

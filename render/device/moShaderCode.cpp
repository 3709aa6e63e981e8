/*
 * Compiles GLSL into a separable program and records the uniforms it declares. compile() builds
 * the program and, if it linked, passes it to the constructor, which lists the active uniforms and
 * gives each sampler its texture unit. The object then owns the program until its destructor
 * deletes it, and moGlObjects is told of each creation and deletion.
 */
#include "render/device/moShaderCode.h"

#include "render/device/moDeviceTypes.h"

#include "render/device/moGlObjects.h"

#include <epoxy/gl.h>

namespace {

bool isSamplerType(GLenum type) {
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

} // namespace

moShaderCode::moShaderCode(moShaderStage stage, unsigned program, std::string source)
    : moDeviceResource(nullptr), stage_(stage), program_(program), source_(std::move(source)) {
    pixelOffsetLocation_ = glGetUniformLocation(program_, "mo_pixelOffset");
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    int nextSampler = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof name, &length, &size, &type,
                           name);
        // GL reports an array as "name[0]". The location is looked up under that full name, and
        // the suffix is then cut so that the list holds the declared name.
        std::string uniformName(name, static_cast<std::size_t>(length));
        const int location = glGetUniformLocation(program_, uniformName.c_str());
        if (uniformName.size() > 3 && uniformName.ends_with("[0]"))
            uniformName.resize(uniformName.size() - 3);
        // Skipping before the sampler branch matters: the device's own samplers use up no stage
        // number.
        if (uniformName.starts_with("mo_") || uniformName.starts_with("gl_"))
            continue; // the device's own
        int samplerStage = -1;
        if (isSamplerType(type)) {
            // Pixel samplers take stages 0..15 and GL units alike; vertex
            // samplers take the vertex stages, on GL units 16 and up.
            const int n = nextSampler++;
            int unit = n;
            if (stage_ == moShaderStage::vertex) {
                // The second vertex sampler, n = 1, gets stage D3DVERTEXTEXTURESAMPLER0 + 1 but GL
                // unit 17, clear of the pixel samplers' units.
                samplerStage = static_cast<int>(D3DVERTEXTEXTURESAMPLER0) + n;
                unit = static_cast<int>(moPixelSamplerCount) + n;
            } else {
                samplerStage = n;
            }
            // Sets the unit directly on the program, without changing which program is bound.
            glProgramUniform1i(program_, location, unit);
        }
        uniforms_.push_back(Uniform{std::move(uniformName), type, size, location, samplerStage});
    }
}

moShaderCode::~moShaderCode() {
    {
        glDeleteProgram(program_);
        moGlObjects::deleted(moGlObjects::program);
    }
}

moShaderCode* moShaderCode::compile(moShaderStage stage, const std::string& source,
                                    std::string& log) {
    const char* text = source.c_str();
    // Compiles and links in one call, so the link status below also covers compile errors.
    const GLuint program = glCreateShaderProgramv(
        stage == moShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &text);
    // Counted before the status is known, so the failure path has to count the deletion too.
    moGlObjects::created(moGlObjects::program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        log.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        if (length > 0)
            glGetProgramInfoLog(program, length, nullptr, log.data());
        // The reported length includes the terminating null, which is trimmed along with trailing
        // line breaks.
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
            log.pop_back();
        {
            glDeleteProgram(program);
            moGlObjects::deleted(moGlObjects::program);
        }
        return nullptr;
    }
    return new moShaderCode(stage, program, source);
}

/*
 * Holds the GLSL text that surrounds shader fragments, and the complete shaders for fixed-function
 * drawing. For a linked stage the pieces go in this order: the prelude with its interface and
 * state struct, moShaderMainBegin to open main and fill the state `s`, code that works on `s`, and
 * moShaderMainEnd to copy the results out and close main. The fixed-function sources use the same
 * preludes with a main of their own.
 */
#include "render/device/moShaderPrelude.h"

namespace {

// "#version" follows the opening parenthesis directly because GLSL allows nothing but white space
// and comments before it. mo_texcoord takes locations 0 to 7, so mo_color starts at 8; separately
// linked stages are matched by location, so pixelPrelude must repeat these numbers. D3DX matrices
// are stored by rows and GLSL reads them as columns, which transposes them, so m * v gives the
// row-vector product.
const std::string vertexPrelude = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };
layout(location = 0) in vec4 mo_inPosition;
layout(location = 1) in vec3 mo_inNormal;
layout(location = 2) in vec4 mo_inColor;
layout(location = 3) in vec4 mo_inSpecular;
layout(location = 4) in vec4 mo_inTex[8];
layout(location = 0) out vec4 mo_texcoord[8];
layout(location = 8) out vec4 mo_color[2];
uniform vec2 mo_pixelOffset;

// Matrices arrive in D3DX layout; mul(v, M) is the row-vector product v x M.
vec4 mul(vec4 v, mat4 m) { return m * v; }
vec3 mul(vec3 v, mat3 m) { return m * v; }

struct VSState {
    // vertex inputs
    vec3 position;
    vec3 normal;
    vec4 color;
    vec4 specular;
    vec4 tex[8];
    // passed from fragment to fragment
    vec4 worldPosition;
    vec3 worldNormal;
    vec4 value[8];
    // outputs
    vec4 outPosition;
    vec4 outTex[8];
    vec4 outColor[2];
};
)";

const std::string pixelPrelude = R"(#version 450 core
layout(location = 0) in vec4 mo_texcoord[8];
layout(location = 8) in vec4 mo_color[2];
layout(location = 0) out vec4 mo_target0;
layout(location = 1) out vec4 mo_target1;

vec4 mul(vec4 v, mat4 m) { return m * v; }
vec3 mul(vec3 v, mat3 m) { return m * v; }

struct PSState {
    // interpolated inputs
    vec4 tex[8];
    vec4 color[2];
    vec4 fragCoord;    // window position, pixel centres at .5, row 0 at the top
    bool frontFacing;
    // passed from fragment to fragment
    vec4 diffuse;
    vec3 normal;
    vec4 value[8];
    // outputs: render targets 0 and 1, and the depth (written only when a
    // fragment of the list mentions s.depth)
    vec4 outColor[2];
    float depth;
};
)";

// Built from vertexPrelude when the program starts, so it must stay below it: strings in one
// source file are initialized in order of definition.
const std::string fixedVertex = vertexPrelude + R"(
uniform mat4 mo_world;
uniform mat4 mo_view;
uniform mat4 mo_projection;
uniform vec4 mo_litColor;
uniform int mo_lighting;
uniform int mo_hasDiffuse;
void main() {
    gl_Position = mo_projection * (mo_view * (mo_world * vec4(mo_inPosition.xyz, 1.0)));
    gl_Position.xy += mo_pixelOffset * gl_Position.w;
    vec4 color = mo_hasDiffuse != 0 ? mo_inColor : vec4(1.0);
    mo_color[0] = mo_lighting != 0 ? mo_litColor : color;
    mo_color[1] = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        mo_texcoord[i] = mo_inTex[i];
}
)";

// Writes the same colour to both render targets; the texture, when used, modulates the vertex
// colour.
const std::string fixedPixel = pixelPrelude + R"(
uniform sampler2D mo_texture0;
uniform int mo_useTexture;
void main() {
    vec4 color = mo_color[0];
    if (mo_useTexture != 0)
        color *= texture(mo_texture0, mo_texcoord[0].xy);
    mo_target0 = color;
    mo_target1 = color;
}
)";

} // namespace

const std::string& moShaderPrelude(moShaderStage stage) {
    return stage == moShaderStage::vertex ? vertexPrelude : pixelPrelude;
}

// Leaves main's brace open for the code that follows. Every output gets a default first, so a list
// that sets none still has defined results: the untransformed position, zero texture coordinates
// and a white first colour.
std::string moShaderMainBegin(moShaderStage stage) {
    if (stage == moShaderStage::vertex) {
        return R"(void main() {
    VSState s;
    s.position = mo_inPosition.xyz;
    s.normal = mo_inNormal;
    s.color = mo_inColor;
    s.specular = mo_inSpecular;
    for (int i = 0; i < 8; ++i) {
        s.tex[i] = mo_inTex[i];
        s.value[i] = vec4(0.0);
        s.outTex[i] = vec4(0.0);
    }
    s.worldPosition = vec4(s.position, 1.0);
    s.worldNormal = s.normal;
    s.outPosition = vec4(s.position, 1.0);
    s.outColor[0] = vec4(1.0);
    s.outColor[1] = vec4(0.0);
)";
    }
    // Pixel defaults are opaque black for target 0, zero for target 1 and the rasterized depth.
    return R"(void main() {
    PSState s;
    for (int i = 0; i < 8; ++i) {
        s.tex[i] = mo_texcoord[i];
        s.value[i] = vec4(0.0);
    }
    s.color[0] = mo_color[0];
    s.color[1] = mo_color[1];
    s.fragCoord = gl_FragCoord;
    s.frontFacing = gl_FrontFacing;
    s.diffuse = vec4(1.0);
    s.normal = vec3(0.0, 0.0, 1.0);
    s.outColor[0] = vec4(0.0, 0.0, 0.0, 1.0);
    s.outColor[1] = vec4(0.0);
    s.depth = gl_FragCoord.z;
)";
}

// Closes the main that moShaderMainBegin opened with the same stage. The pixel offset is
// multiplied by w to survive the perspective divide: 0.01 at w = 2 adds 0.02, which divides back
// to 0.01.
std::string moShaderMainEnd(moShaderStage stage) {
    if (stage == moShaderStage::vertex) {
        return R"(    gl_Position = s.outPosition;
    // Direct3D 9 puts pixel centres on whole window coordinates: move the
    // geometry by half a pixel so that it covers the same pixels here.
    gl_Position.xy += mo_pixelOffset * gl_Position.w;
    for (int i = 0; i < 8; ++i)
        mo_texcoord[i] = s.outTex[i];
    mo_color[0] = s.outColor[0];
    mo_color[1] = s.outColor[1];
}
)";
    }
    // s.depth is not copied out here, as depth is written only for lists that mention it.
    return R"(    mo_target0 = s.outColor[0];
    mo_target1 = s.outColor[1];
}
)";
}

// These sources are complete, prelude and main included, so the other pieces must not be added.
const std::string& moFixedFunctionSource(moShaderStage stage) {
    return stage == moShaderStage::vertex ? fixedVertex : fixedPixel;
}

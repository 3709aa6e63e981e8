/*
 * Carries out Direct3D 9 style device calls with OpenGL 4.5. The Set methods mostly record state
 * and mark what changed; a draw then goes through prepareDraw, which brings framebuffer, render
 * states, programs, textures and vertex layout in line and skips GL calls for bindings already in
 * place. Framebuffers and vertex arrays are made on first use and cached by surface and by vertex
 * format, so forgetSurface and forgetBuffer have to be told when a surface or buffer goes. create
 * must succeed before anything is drawn. Drawing goes into an off-screen back buffer that Present
 * copies to the window.
 */
#include "render/device/moDevice.h"

#include "math/moFitRect.h"
#include "render/device/moDeviceBuffer.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moDeviceMesh.h"
#include "render/device/moDeviceShader.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/device/moGlFormat.h"
#include "render/device/moGlObjects.h"
#include "render/device/moShaderPrelude.h"
#include "render/device/moSwapChain.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>

namespace {

// These counters and the feedback settings belong to the whole process, not to one device, so the
// debug callback, a plain function registered without user data, can reach them.
long long glErrors = 0;
long long glWarnings = 0;
long long feedbackLoops = 0;
bool feedbackCheck = false;
std::function<std::string()> feedbackPassName;

// The driver calls this once enableDebugOutput has installed it. Errors and the four warning kinds
// below are counted; other kinds are dropped. The text is printed by its length, so it does not
// depend on a closing zero.
void GLAPIENTRY onDebugMessage(GLenum source, GLenum type, GLuint, GLenum, GLsizei length,
                               const GLchar* message, const void*) {
    // Shader compiler messages reach the user through the linker's own report.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        return;
    if (type == GL_DEBUG_TYPE_ERROR) {
        ++glErrors;
        std::fprintf(stderr, "morrowlight: OpenGL error: %.*s\n", static_cast<int>(length),
                     message);
        return;
    }
    // What the driver warns about in our use of it (the first few shown).
    if (type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR ||
        type == GL_DEBUG_TYPE_PORTABILITY || type == GL_DEBUG_TYPE_PERFORMANCE) {
        // Counting goes on after printing stops, so getGlWarningCount still gives the full number.
        if (++glWarnings <= 5)
            std::fprintf(stderr, "morrowlight: OpenGL warning: %.*s\n", static_cast<int>(length),
                         message);
    }
}

// Serves both the depth and the stencil test. D3DCMP_ALWAYS and unknown values share the default.
GLenum compareFunction(std::uint32_t f) {
    switch (f) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The names of the two APIs cross over: INCRSAT stops at 255 and is GL_INCR, while plain INCR goes
// from 255 to 0 and is GL_INCR_WRAP. KEEP and unknown values take the default.
GLenum stencilOperation(std::uint32_t op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// D3DBLEND_ONE and factors without a case here, such as the constant blend factor, become GL_ONE.
GLenum blendFactor(std::uint32_t b) {
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// SUBTRACT is source minus destination and REVSUBTRACT destination minus source in both APIs. ADD
// takes the default.
GLenum blendEquation(std::uint32_t op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// WRAP and modes without a case, such as MIRRORONCE, repeat the texture.
GLenum addressMode(std::uint32_t a) {
    switch (a) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Direct3D counts primitives, GL counts vertices. Lists multiply, while strips and fans add the
// vertices that start them: 4 line-strip segments need 5 vertices and 4 strip triangles need 6,
// but 4 triangles in a list need 12.
GLenum primitiveMode(D3DPRIMITIVETYPE type, std::uint32_t count, GLsizei& vertices) {
    const auto n = static_cast<GLsizei>(count);
    switch (type) {
    case D3DPT_POINTLIST:
        vertices = n;
        return GL_POINTS;
    case D3DPT_LINELIST:
        vertices = 2 * n;
        return GL_LINES;
    case D3DPT_LINESTRIP:
        vertices = n + 1;
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        vertices = n + 2;
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        vertices = n + 2;
        return GL_TRIANGLE_FAN;
    default:
        vertices = 3 * n;
        return GL_TRIANGLES;
    }
}

std::uint64_t pixelsOf(const moDeviceSurface* surface) {
    return static_cast<std::uint64_t>(surface->getWidth()) *
           static_cast<std::uint64_t>(surface->getHeight());
}

// Accepts the pools up to SYSTEMMEM, which leaves out SCRATCH, the one Direct3D 9 numbers after
// it.
bool validPool(D3DPOOL pool) {
    return pool <= D3DPOOL_SYSTEMMEM;
}

} // namespace

// Exchanges a counted reference held by the device. The new object gains its reference before the
// old one is released, so it survives even if the old object held the last other reference to it.
// Setting the same pointer again changes no count, and null empties the slot.
template <class T> void moDevice::replaceReference(T*& slot, T* value) {
    if (slot == value)
        return;
    if (value != nullptr)
        value->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = value;
}

// Fills the state tables without a single GL call; create makes the GL objects afterwards. Later
// Set calls compare against these values to decide whether something changed. The swap chain is a
// plain pointer that the destructor does not release, so it must live as long as Present may be
// called. It may be null.
moDevice::moDevice(int backBufferWidth, int backBufferHeight, moSwapChain* swapChain)
    : width_(backBufferWidth), height_(backBufferHeight), swapChain_(swapChain) {
    // Direct3D 9's initial states.
    renderStates_[D3DRS_ZENABLE] = D3DZB_TRUE;
    renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRS_ZWRITEENABLE] = 1;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    renderStates_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_STENCILMASK] = 0xffffffffu;
    renderStates_[D3DRS_STENCILWRITEMASK] = 0xffffffffu;
    renderStates_[D3DRS_LIGHTING] = 1;
    renderStates_[D3DRS_COLORWRITEENABLE] = 0xf;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (SamplerStage& stage : stages_) {
        stage.states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        stage.states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        stage.states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        stage.states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        stage.states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        stage.states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    dx::matrixIdentity(&world_);
    dx::matrixIdentity(&view_);
    dx::matrixIdentity(&projection_);
}

// The GL context must still be current, since GL objects are deleted here. The tests for zero
// names keep the moGlObjects counts right for a device whose create stopped early and never made
// those objects.
moDevice::~moDevice() {
    for (std::uint32_t i = 0; i < stages_.size(); ++i) {
        moSafeRelease(stages_[i].texture);
        if (stages_[i].sampler != 0) {
            glDeleteSamplers(1, &stages_[i].sampler);
            moGlObjects::deleted(moGlObjects::sampler);
        }
    }
    moSafeRelease(vertexShader_);
    moSafeRelease(pixelShader_);
    moSafeRelease(stream_);
    moSafeRelease(renderTargets_[0]);
    moSafeRelease(renderTargets_[1]);
    moSafeRelease(depthStencil_);
    moSafeRelease(backBufferSurface_);
    moSafeRelease(backBuffer_);
    moSafeRelease(autoDepthStencil_);
    moSafeRelease(fixedVertex_);
    moSafeRelease(fixedPixel_);
    for (const Framebuffer& f : framebuffers_) {
        glDeleteFramebuffers(1, &f.name);
        moGlObjects::deleted(moGlObjects::framebuffer);
    }
    for (const VertexLayout& layout : layouts_) {
        glDeleteVertexArrays(1, &layout.vao);
        moGlObjects::deleted(moGlObjects::vertexArray);
    }
    if (pipeline_ != 0) {
        glDeleteProgramPipelines(1, &pipeline_);
        moGlObjects::deleted(moGlObjects::pipeline);
    }
    if (presentFramebuffer_ != 0) {
        glDeleteFramebuffers(1, &presentFramebuffer_);
        moGlObjects::deleted(moGlObjects::framebuffer);
    }
    // The queries run from startWorkQueries on, so they are ended before their names are deleted.
    for (const auto& [target, query] : {std::pair{GL_FRAGMENT_SHADER_INVOCATIONS, fragmentQuery_},
                                        std::pair{GL_SAMPLES_PASSED, samplesQuery_}}) {
        if (query != 0) {
            glEndQuery(target);
            glDeleteQueries(1, &query);
            moGlObjects::deleted(moGlObjects::query);
        }
    }
}

// Needs a current context. epoxy gives the version as major times 10 plus minor, so 4.5 is 45 and
// 4.6 passes too. `reason` is written on refusal and otherwise left alone.
bool moDevice::isContextAcceptable(std::string& reason) {
    if (epoxy_gl_version() < 45) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        reason = "OpenGL 4.5 core is needed, the driver offers " +
                 std::string(text != nullptr ? text : "none");
        return false;
    }
    return true;
}

// glGetString returns null on an error, and a std::string must not be built from null, so the
// lambda puts in a substitute word.
void moDevice::driverStrings(std::string& renderer, std::string& version, std::string& vendor) {
    const auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value != nullptr ? value : "unknown");
    };
    renderer = text(GL_RENDERER);
    version = text(GL_VERSION);
    vendor = text(GL_VENDOR);
}

// Works in a context created with the debug flag; otherwise it returns false and installs nothing.
// Synchronous output makes the driver call back within the GL call that caused the message, so the
// plain counters are not changed from a driver thread, and a breakpoint in the callback shows the
// guilty call on the stack.
bool moDevice::enableDebugOutput() {
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) == 0)
        return false;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(onDebugMessage, nullptr);
    return true;
}

namespace {
// Gives the binding target that a sampler type reads, for checkFeedback to compare with the target
// of the bound texture.
GLenum samplerTarget(GLenum samplerType) {
    switch (samplerType) {
    case GL_SAMPLER_1D:
        return GL_TEXTURE_1D;
    case GL_SAMPLER_3D:
        return GL_TEXTURE_3D;
    case GL_SAMPLER_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_2D_ARRAY:
        return GL_TEXTURE_2D_ARRAY;
    default: // 2D and 2D shadow
        return GL_TEXTURE_2D;
    }
}
} // namespace

// `passName` is kept beyond this call and asked whenever a loop is found, so whatever it captures
// must live until disableFeedbackCheck drops it.
void moDevice::enableFeedbackCheck(std::function<std::string()> passName) {
    feedbackPassName = std::move(passName);
    feedbackCheck = true;
}

void moDevice::disableFeedbackCheck() {
    feedbackCheck = false;
    feedbackPassName = nullptr;
}

long long moDevice::getFeedbackLoopCount() {
    return feedbackLoops;
}

void moDevice::checkFeedback(const moShaderCode* vertexCode, const moShaderCode* pixelCode,
                             bool fixedTextured) {
    // Remembers printed messages, so a loop that returns with the same text is printed once, while
    // feedbackLoops still counts it again.
    static std::set<std::string> reported;
    // A sampler reads the texture of its own kind on its unit; one of
    // another kind bound there is not read.
    const auto check = [&](int unit, const std::string& sampler, GLenum samplerType) {
        const moDeviceBaseTexture* texture = stages_[static_cast<std::size_t>(unit)].texture;
        if (texture == nullptr || texture->getGlTarget() != samplerTarget(samplerType))
            return;
        // Indices 0 and 1 are the colour targets and 2 is the depth surface. The container is
        // compared, not the level or layer, so sampling a texture while drawing into another of
        // its mip levels counts as a loop too.
        for (int i = 0; i < 3; ++i) {
            const moDeviceSurface* attached = i < 2 ? renderTargets_[i] : depthStencil_;
            if (attached == nullptr || attached->getContainer() != texture)
                continue;
            ++feedbackLoops;
            std::string pass = feedbackPassName ? feedbackPassName() : std::string();
            if (pass.empty())
                pass = "no pass";
            const std::string where = i < 2 ? "colour target " + std::to_string(i) : "depth";
            char size[48];
            std::snprintf(size, sizeof size, "%dx%d", attached->getWidth(), attached->getHeight());
            const std::string message = "feedback loop in " + pass + ": \"" + sampler +
                                        "\" samples the " + size + " texture (GL " +
                                        std::to_string(texture->getGlName()) +
                                        ") it draws into as " + where;
            if (reported.insert(message).second)
                std::fprintf(stderr, "morrowlight: %s\n", message.c_str());
        }
    };
    for (const moShaderCode* code : {vertexCode, pixelCode}) {
        if (code == nullptr)
            continue;
        for (const moShaderCode::Uniform& u : code->getUniforms())
            if (u.samplerStage >= 0)
                check(unitOfStage(static_cast<std::uint32_t>(u.samplerStage)), u.name, u.glType);
    }
    if (fixedTextured)
        check(0, "fixed-function texture", GL_SAMPLER_2D);
}

long long moDevice::getGlErrorCount() {
    return glErrors;
}

long long moDevice::getGlWarningCount() {
    return glWarnings;
}

// For use after other code has called GL directly. The programs, vertex array, framebuffer and
// render states count as unknown afterwards, so the next draw sends them again: program 0 and
// vertex array 0 match nothing that prepareDraw wants. The pipeline is bound here at once, because
// prepareDraw fills its stages but does not bind it.
void moDevice::invalidateGlState() {
    glBindProgramPipeline(pipeline_);
    boundVertexProgram_ = boundPixelProgram_ = 0;
    boundVertexArray_ = 0;
    glBindVertexArray(0);
    renderStatesDirty_ = true;
    dirtyStages_ = (1u << stages_.size()) - 1u;
    framebufferDirty_ = true;
}

int moDevice::GetMaxTextureSize() const {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Builds what the first draw needs and runs once, with the context current. On failure it returns
// false with a text in `error`, and what was made so far is left to the destructor.
bool moDevice::create(std::string& error) {
    // Direct3D conventions: depth 0..1, and window y pointing down so that
    // every render target is stored top row first.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D front faces are clockwise on screen; with y pointing down GL
    // sees the same winding as clockwise too.
    glFrontFace(GL_CW);

    if (FAILED(CreateTexture(width_, height_, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                             D3DPOOL_DEFAULT, &backBuffer_)) ||
        FAILED(CreateDepthStencilSurface(width_, height_, D3DFMT_D24S8, 0, 0, false,
                                         &autoDepthStencil_))) {
        error = "cannot create the " + std::to_string(width_) + "x" + std::to_string(height_) +
                " back buffer";
        return false;
    }
    // The back buffer is a texture of fixed size, not the window itself. The device keeps its own
    // references beside those in the target slots, so other targets can be set without losing it.
    backBuffer_->GetSurfaceLevel(0, &backBufferSurface_);
    SetRenderTarget(0, backBufferSurface_);
    SetDepthStencilSurface(autoDepthStencil_);

    std::string log;
    fixedVertex_ = moShaderCode::compile(moShaderStage::vertex,
                                         moFixedFunctionSource(moShaderStage::vertex), log);
    fixedPixel_ = moShaderCode::compile(moShaderStage::pixel,
                                        moFixedFunctionSource(moShaderStage::pixel), log);
    if (fixedVertex_ == nullptr || fixedPixel_ == nullptr) {
        error = "cannot build the fixed-function shaders: " + log;
        return false;
    }
    const GLuint fv = fixedVertex_->getProgram(), fp = fixedPixel_->getProgram();
    fixed_ = FixedLocations{
        glGetUniformLocation(fv, "mo_world"),      glGetUniformLocation(fv, "mo_view"),
        glGetUniformLocation(fv, "mo_projection"), glGetUniformLocation(fv, "mo_litColor"),
        glGetUniformLocation(fv, "mo_lighting"),   glGetUniformLocation(fv, "mo_hasDiffuse"),
        glGetUniformLocation(fp, "mo_useTexture")};
    // Unit 0 is where SetTexture puts the texture of stage 0.
    glProgramUniform1i(fp, glGetUniformLocation(fp, "mo_texture0"), 0);
    glCreateProgramPipelines(1, &pipeline_);
    moGlObjects::created(moGlObjects::pipeline);
    glBindProgramPipeline(pipeline_);
    // This framebuffer wraps the back buffer as the source of the copy in Present, independent of
    // the targets set at that moment.
    glCreateFramebuffers(1, &presentFramebuffer_);
    moGlObjects::created(moGlObjects::framebuffer);
    glNamedFramebufferTexture(presentFramebuffer_, GL_COLOR_ATTACHMENT0, backBuffer_->getGlName(),
                              0);
    for (std::uint32_t i = 0; i < stages_.size(); ++i) {
        glCreateSamplers(1, &stages_[i].sampler);
        moGlObjects::created(moGlObjects::sampler);
    }
    // Binding now gives currentFramebuffer_ a real name before the first draw or clear.
    bindFramebuffer();
    return true;
}

// ---------------------------------------------------------------- creation

moResult moDevice::CreateTexture(int width, int height, int levels, std::uint32_t usage,
                                 D3DFORMAT format, D3DPOOL pool, moDeviceTexture** texture) {
    // The arguments are checked before anything is made, and `*texture` stays untouched on
    // refusal. A depth format must come with D3DUSAGE_DEPTHSTENCIL and a colour format without it,
    // so format and usage cannot contradict each other.
    const moGlFormat gl = moGlFormatOf(format);
    const bool depthTexture = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    if (texture == nullptr || width < 1 || height < 1 || levels < 0 || gl.internalFormat == 0 ||
        gl.depth != depthTexture || !validPool(pool) || width > 16384 || height > 16384)
        return D3DERR_INVALIDCALL;
    // Direct3D 9 keeps render targets and depth surfaces in the default pool.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const int full = moFullMipCount(width, height);
    // Zero levels asks for the full chain, and a number past its end is cut to it, not refused.
    // Automatic mipmaps get the full chain whatever `levels` says.
    if (levels == 0 || levels > full || (usage & D3DUSAGE_AUTOGENMIPMAP) != 0)
        levels = full;
    if (depthTexture)
        levels = 1; // a depth surface has one level
    *texture = new moDeviceTexture(this, width, height, levels, usage, format);
    return D3D_OK;
}

moResult moDevice::CreateCubeTexture(int edge, int levels, std::uint32_t usage, D3DFORMAT format,
                                     D3DPOOL pool, moDeviceCubeTexture** texture) {
    // The faces are square, so one edge length decides both the size check and the mip chain.
    // Depth formats are refused.
    const moGlFormat gl = moGlFormatOf(format);
    if (texture == nullptr || edge < 1 || edge > 16384 || levels < 0 || gl.internalFormat == 0 ||
        gl.depth || !validPool(pool))
        return D3DERR_INVALIDCALL;
    const int full = moFullMipCount(edge, edge);
    if (levels == 0 || levels > full || (usage & D3DUSAGE_AUTOGENMIPMAP) != 0)
        levels = full;
    *texture = new moDeviceCubeTexture(this, edge, levels, usage, format);
    return D3D_OK;
}

moResult moDevice::CreateVolumeTexture(int width, int height, int depth, int levels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       moDeviceVolumeTexture** texture) {
    // A volume may have at most 2048 texels per side, against 16384 for the other textures, and
    // can be neither a depth texture nor a render target.
    const moGlFormat gl = moGlFormatOf(format);
    if (texture == nullptr || width < 1 || height < 1 || depth < 1 || width > 2048 ||
        height > 2048 || depth > 2048 || levels < 0 || gl.internalFormat == 0 || gl.depth ||
        !validPool(pool) || (usage & D3DUSAGE_RENDERTARGET) != 0)
        return D3DERR_INVALIDCALL;
    const int full = moFullMipCount(width, height, depth);
    if (levels == 0 || levels > full)
        levels = full;
    *texture = new moDeviceVolumeTexture(this, width, height, depth, levels, usage, format);
    return D3D_OK;
}

moResult moDevice::CreateDepthStencilSurface(int width, int height, D3DFORMAT format, int, int,
                                             bool, moDeviceSurface** surface) {
    // The unnamed parameters, multisampling and discard in Direct3D 9, have no effect. The storage
    // is a renderbuffer: it can be drawn into and read back with readDepth, but a shader cannot
    // sample it. A depth surface that shaders read comes from CreateTexture.
    const moGlFormat gl = moGlFormatOf(format);
    if (surface == nullptr || width < 1 || height < 1 || width > 16384 || height > 16384 ||
        !gl.depth)
        return D3DERR_INVALIDCALL;
    GLuint renderbuffer = 0;
    glCreateRenderbuffers(1, &renderbuffer);
    moGlObjects::created(moGlObjects::renderbuffer);
    glNamedRenderbufferStorage(renderbuffer, gl.internalFormat, width, height);
    *surface = new moDeviceSurface(this, nullptr, renderbuffer, true, 0, -1, width, height, format);
    return D3D_OK;
}

moResult moDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t, std::uint32_t fvf,
                                      D3DPOOL pool, moDeviceVertexBuffer** buffer) {
    // The unnamed usage is ignored, and `pool` has no effect beyond the range check.
    if (buffer == nullptr || length == 0 || !validPool(pool))
        return D3DERR_INVALIDCALL;
    *buffer = new moDeviceVertexBuffer(this, length, fvf);
    return D3D_OK;
}

moResult moDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t, D3DPOOL pool,
                                     moDeviceIndexBuffer** buffer) {
    // The length is in bytes. drawIndexed reads the content as 16-bit indices, so 600 bytes hold
    // 300 indices or 100 triangles.
    if (buffer == nullptr || length == 0 || !validPool(pool))
        return D3DERR_INVALIDCALL;
    *buffer = new moDeviceIndexBuffer(this, length);
    return D3D_OK;
}

moResult moDevice::CreateVertexShader(moShaderCode* code, moDeviceShader** shader) {
    // The stage test keeps pixel code out of the vertex slot, where prepareDraw would attach it to
    // the vertex part of the pipeline.
    if (code == nullptr || shader == nullptr || code->getStage() != moShaderStage::vertex)
        return D3DERR_INVALIDCALL;
    *shader = new moDeviceShader(this, code);
    return D3D_OK;
}

moResult moDevice::CreatePixelShader(moShaderCode* code, moDeviceShader** shader) {
    if (code == nullptr || shader == nullptr || code->getStage() != moShaderStage::pixel)
        return D3DERR_INVALIDCALL;
    *shader = new moDeviceShader(this, code);
    return D3D_OK;
}

moResult moDevice::CreateMeshFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                                 std::uint32_t fvf, moDeviceMesh** mesh) {
    // The face limit keeps the size of the index buffer, 6 bytes per triangle, below 2^31:
    // 357913941 faces pass and one more is refused. A stride of 0 marks an FVF that describes no
    // vertex.
    const std::uint32_t stride = moFvfStride(fvf);
    // 16-bit indices address at most 65535 vertices.
    if (mesh == nullptr || faces == 0 || vertices == 0 || stride == 0 || vertices > 65535 ||
        (options & D3DXMESH_32BIT) != 0 || faces > 0x7fffffffu / 6)
        return D3DERR_INVALIDCALL;
    auto* vb = new moDeviceVertexBuffer(this, vertices * stride, fvf);
    auto* ib = new moDeviceIndexBuffer(this, faces * 3 * 2);
    *mesh = new moDeviceMesh(this, faces, vertices, fvf, vb, ib);
    return D3D_OK;
}

// ---------------------------------------------------------------- state

int moDevice::unitOfStage(std::uint32_t stage) {
    // Pixel samplers take the first units and vertex samplers follow, so the two kinds do not
    // share a unit: D3DVERTEXTEXTURESAMPLER0 + 1 becomes moPixelSamplerCount + 1. Stages between
    // the two ranges or past the second give -1, which callers must test before they use the
    // result as an index.
    if (stage < moPixelSamplerCount)
        return static_cast<int>(stage);
    if (stage >= D3DVERTEXTEXTURESAMPLER0 &&
        stage < D3DVERTEXTEXTURESAMPLER0 + moVertexSamplerCount)
        return static_cast<int>(moPixelSamplerCount + (stage - D3DVERTEXTEXTURESAMPLER0));
    return -1;
}

moResult moDevice::SetVertexShader(moDeviceShader* shader) {
    // Null is accepted and brings back the fixed-function program. Nothing is sent to GL before
    // the next draw.
    if (shader != nullptr && shader->getStage() != moShaderStage::vertex)
        return D3DERR_INVALIDCALL;
    replaceReference(vertexShader_, shader);
    return D3D_OK;
}

moResult moDevice::SetPixelShader(moDeviceShader* shader) {
    // Null brings back the fixed-function pixel program, as for the vertex shader.
    if (shader != nullptr && shader->getStage() != moShaderStage::pixel)
        return D3DERR_INVALIDCALL;
    replaceReference(pixelShader_, shader);
    return D3D_OK;
}

moResult moDevice::SetTexture(std::uint32_t stage, moDeviceBaseTexture* texture) {
    // The stage holds its own reference, so the application may release the texture while it is
    // set. Binding waits for the next draw.
    const int unit = unitOfStage(stage);
    if (unit < 0)
        return D3DERR_INVALIDCALL;
    SamplerStage& s = stages_[static_cast<std::size_t>(unit)];
    if (s.texture != texture) {
        replaceReference(s.texture, texture);
        s.bindingDirty = true;
        // Both masks have one bit per unit, so unit 3 is the value 8. dirtyStages_ is emptied by a
        // draw, while a bit in texturedStages_ stays for as long as a texture is set.
        dirtyStages_ |= 1u << unit;
        if (texture != nullptr)
            texturedStages_ |= 1u << unit;
        else
            texturedStages_ &= ~(1u << unit);
    }
    return D3D_OK;
}

moDeviceBaseTexture* moDevice::getTexture(std::uint32_t stage) const {
    // The pointer is borrowed: unlike GetRenderTarget, this adds no reference for the caller to
    // release.
    const int unit = unitOfStage(stage);
    return unit < 0 ? nullptr : stages_[static_cast<std::size_t>(unit)].texture;
}

moResult moDevice::SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type,
                                   std::uint32_t value) {
    // Types past MIPFILTER, such as the LOD bias or the anisotropy limit, are refused, not stored
    // without effect.
    const int unit = unitOfStage(stage);
    if (unit < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_MIPFILTER)
        return D3DERR_INVALIDCALL;
    SamplerStage& s = stages_[static_cast<std::size_t>(unit)];
    if (s.states[type] != value) {
        s.states[type] = value;
        // `dirty` concerns the parameters of the sampler object, while `bindingDirty`, set by
        // SetTexture, concerns what is bound to the unit. A change of filter therefore does not
        // bind the texture again.
        s.dirty = true;
        dirtyStages_ |= 1u << unit;
    }
    return D3D_OK;
}

moResult moDevice::GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type,
                                   std::uint32_t* value) const {
    const int unit = unitOfStage(stage);
    if (unit < 0 || value == nullptr || type < D3DSAMP_ADDRESSU || type > D3DSAMP_MIPFILTER)
        return D3DERR_INVALIDCALL;
    *value = stages_[static_cast<std::size_t>(unit)].states[type];
    return D3D_OK;
}

moResult moDevice::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    // A state that applyRenderStates does not use is stored all the same and can be read back.
    // Setting the value already held leaves the flag alone, so repeated calls do not cause the
    // states to be sent again.
    if (state >= renderStates_.size())
        return D3DERR_INVALIDCALL;
    if (renderStates_[state] != value) {
        renderStates_[state] = value;
        renderStatesDirty_ = true;
    }
    return D3D_OK;
}

moResult moDevice::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) const {
    if (state >= renderStates_.size() || value == nullptr)
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

moResult moDevice::SetScissorRect(const RECT* rect) {
    // Reversed edges are refused, but an empty rectangle is allowed and then lets nothing through.
    // The rectangle takes effect while D3DRS_SCISSORTESTENABLE is on.
    if (rect == nullptr || rect->left > rect->right || rect->top > rect->bottom)
        return D3DERR_INVALIDCALL;
    scissor_ = *rect;
    renderStatesDirty_ = true;
    return D3D_OK;
}

moResult moDevice::GetScissorRect(RECT* rect) const {
    if (rect == nullptr)
        return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return D3D_OK;
}

moResult moDevice::SetFVF(std::uint32_t fvf) {
    // DrawPrimitive uses this value; indexed draws bring their own FVF.
    fvf_ = fvf;
    return D3D_OK;
}

moResult moDevice::SetStreamSource(std::uint32_t stream, moDeviceVertexBuffer* buffer,
                                   std::uint32_t offset, std::uint32_t stride) {
    // One stream is supported. A null buffer makes DrawPrimitive refuse to draw, and a stride of 0
    // makes it take the stride of the FVF. No dirty flag is needed, since bindVertices compares
    // these values with what the vertex array holds.
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    replaceReference(stream_, buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

moResult moDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const dx::Matrix* matrix) {
    // The fixed-function vertex program reads these matrices at its next draw. A vertex shader
    // does not see them and gets its matrices as constants.
    if (matrix == nullptr)
        return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD:
        world_ = *matrix;
        break;
    case D3DTS_VIEW:
        view_ = *matrix;
        break;
    case D3DTS_PROJECTION:
        projection_ = *matrix;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

moResult moDevice::SetMaterial(const D3DMATERIAL9* material) {
    // Of the material, prepareDraw uses Emissive, Ambient and the alpha of Diffuse, and it does so
    // when no vertex shader is set.
    if (material == nullptr)
        return D3DERR_INVALIDCALL;
    material_ = *material;
    return D3D_OK;
}

// ---------------------------------------------------------------- targets

moResult moDevice::GetRenderTarget(std::uint32_t index, moDeviceSurface** surface) {
    // The caller gets a reference of its own and has to release it. An empty slot gives
    // D3DERR_NOTFOUND and leaves `*surface` as it was.
    if (index > 1 || surface == nullptr)
        return D3DERR_INVALIDCALL;
    if (renderTargets_[index] == nullptr)
        return D3DERR_NOTFOUND;
    renderTargets_[index]->AddRef();
    *surface = renderTargets_[index];
    return D3D_OK;
}

moResult moDevice::SetRenderTarget(std::uint32_t index, moDeviceSurface* surface) {
    // Target 0 can be replaced but not removed, because the viewport, the pixel offset and the
    // size checks in bindFramebuffer read its dimensions.
    if (index > 1 || (index == 0 && surface == nullptr) ||
        (surface != nullptr && surface->isDepthStencil()))
        return D3DERR_INVALIDCALL;
    replaceReference(renderTargets_[index], surface);
    framebufferDirty_ = true;
    // As in Direct3D 9, setting target 0 resets the scissor rectangle to the whole target, even if
    // the same surface is set again. A rectangle meant for the new target has to be set after this
    // call.
    if (index == 0) {
        scissor_ = RECT{0, 0, surface->getWidth(), surface->getHeight()};
        renderStatesDirty_ = true;
    }
    return D3D_OK;
}

moResult moDevice::GetDepthStencilSurface(moDeviceSurface** surface) {
    // Adds a reference for the caller, as GetRenderTarget does.
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    if (depthStencil_ == nullptr)
        return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *surface = depthStencil_;
    return D3D_OK;
}

moResult moDevice::SetDepthStencilSurface(moDeviceSurface* surface) {
    // Null is allowed, and draws then go on without depth and stencil. The size is judged later in
    // bindFramebuffer, so target and depth surface can be set in either order.
    if (surface != nullptr && !surface->isDepthStencil())
        return D3DERR_INVALIDCALL;
    replaceReference(depthStencil_, surface);
    framebufferDirty_ = true;
    return D3D_OK;
}

unsigned moDevice::framebufferFor(moDeviceSurface* t0, moDeviceSurface* t1,
                                  moDeviceSurface* depth) {
    // The key is the three surface addresses, and no reference is held. A surface therefore has to
    // pass through forgetSurface before its memory is used again, or a new one at the same address
    // would be given the old framebuffer.
    for (const Framebuffer& f : framebuffers_) {
        if (f.targets[0] == t0 && f.targets[1] == t1 && f.depth == depth)
            return f.name;
    }
    GLuint name = 0;
    glCreateFramebuffers(1, &name);
    moGlObjects::created(moGlObjects::framebuffer);
    auto attach = [name](GLenum point, moDeviceSurface* s) {
        if (s == nullptr)
            return;
        // A layer of 0 or more picks one face or slice of the level; a negative layer attaches the
        // level as it is.
        if (s->isRenderbuffer())
            glNamedFramebufferRenderbuffer(name, point, GL_RENDERBUFFER, s->getGlName());
        else if (s->getLayer() >= 0)
            glNamedFramebufferTextureLayer(name, point, s->getGlName(), s->getLevel(),
                                           s->getLayer());
        else
            glNamedFramebufferTexture(name, point, s->getGlName(), s->getLevel());
    };
    attach(GL_COLOR_ATTACHMENT0, t0);
    attach(GL_COLOR_ATTACHMENT1, t1);
    // A format with stencil needs the combined attachment point, otherwise its stencil part would
    // stay unattached and stencil tests would have nothing to work on.
    if (depth != nullptr)
        attach(moGlFormatOf(depth->getFormat()).stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                        : GL_DEPTH_ATTACHMENT,
               depth);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // GL writes just to the buffers listed here, so the second output of a pixel shader arrives
    // when t1 is present and is discarded otherwise.
    glNamedFramebufferDrawBuffers(name, t1 != nullptr ? 2 : 1, buffers);
    framebuffers_.push_back(Framebuffer{{t0, t1}, depth, name});
    return name;
}

void moDevice::bindFramebuffer() {
    // Draws into unchanged targets end here. The flag is set by the calls that change a target, by
    // invalidateGlState and when the framebuffer in use is deleted.
    if (!framebufferDirty_)
        return;
    // Direct3D 9 refuses a depth-stencil surface smaller than the target; GL
    // would draw only where both are. Such a surface is left out, so the
    // target is drawn whole, without depth (passes into render targets larger
    // than the screen: height maps, fluid ink).
    moDeviceSurface* depth = depthStencil_;
    // A 1024x1024 target with an 800x600 depth surface is drawn without depth; a 512x512 target
    // keeps it.
    if (depth != nullptr && renderTargets_[0] != nullptr &&
        (depth->getWidth() < renderTargets_[0]->getWidth() ||
         depth->getHeight() < renderTargets_[0]->getHeight()))
        depth = nullptr;
    // The render targets of one draw have one size in Direct3D 9; GL would
    // draw into the corner both share (a cube face's view into a corner of
    // a screen-sized second target). A second target of another size is
    // left out.
    moDeviceSurface* second = renderTargets_[1];
    // The sizes must be equal here, while a depth surface may be larger than the target.
    if (second != nullptr && renderTargets_[0] != nullptr &&
        (second->getWidth() != renderTargets_[0]->getWidth() ||
         second->getHeight() != renderTargets_[0]->getHeight()))
        second = nullptr;
    currentFramebuffer_ = framebufferFor(renderTargets_[0], second, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    // Direct3D 9 sets the viewport to the whole of render target 0.
    glViewport(0, 0, renderTargets_[0]->getWidth(), renderTargets_[0]->getHeight());
    framebufferDirty_ = false;
}

void moDevice::forgetSurface(const moDeviceSurface* surface) {
    // Deletes the cached framebuffers that attach this surface. The pointer is compared and not
    // read through. Deleting a bound framebuffer makes GL fall back to framebuffer 0, the window,
    // so the dirty flag has the next draw bind a proper one. erase returns the following entry,
    // which is why the step forward stands in the else branch.
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        if (it->targets[0] == surface || it->targets[1] == surface || it->depth == surface) {
            if (currentFramebuffer_ == it->name) {
                currentFramebuffer_ = 0;
                framebufferDirty_ = true;
            }
            {
                glDeleteFramebuffers(1, &it->name);
                moGlObjects::deleted(moGlObjects::framebuffer);
            }
            it = framebuffers_.erase(it);
        } else {
            ++it;
        }
    }
}

void moDevice::markTargetsRendered() {
    // Tells the textures behind the colour targets that their content changed, so that
    // applySampler has stale mipmaps rebuilt before they are read. A surface without a container
    // has no texture to tell.
    for (moDeviceSurface* target : renderTargets_) {
        if (target != nullptr && target->getContainer() != nullptr)
            static_cast<moDeviceBaseTexture*>(target->getContainer())->markRenderedInto();
    }
}

moResult moDevice::Clear(std::uint32_t count, const void* rects, std::uint32_t flags,
                         std::uint32_t color, float z, std::uint32_t stencil) {
    // Lists of rectangles are refused; a part of a target is cleared by way of the scissor
    // rectangle.
    if (count != 0 || rects != nullptr)
        return D3DERR_INVALIDCALL;
    // With drawing off, a valid call reports success without touching GL or the work counts.
    if (!drawing_)
        return D3D_OK;
    // This also brings currentFramebuffer_ up to date, the name the clears below are sent to.
    bindFramebuffer();
    // What the bound framebuffer really holds (a target or depth surface
    // it leaves out is not cleared): for the work counts.
    const Framebuffer* bound = nullptr;
    for (const Framebuffer& f : framebuffers_) {
        if (f.name == currentFramebuffer_)
            bound = &f;
    }
    // Clears are limited by the scissor rectangle, not by the write masks.
    applyScissor(true);
    const bool scissored = renderStates_[D3DRS_SCISSORTESTENABLE] != 0;
    // Counts the pixels a clear touches, which is the scissor rectangle cut to the surface.
    // Columns 700 to 900 and rows 0 to 100 on an 800x600 surface give 100 * 100 = 10000. A
    // rectangle wholly outside gives a width or height of 0 or less and counts as 0.
    auto clearedOf = [this, scissored](const moDeviceSurface* surface) -> std::uint64_t {
        if (!scissored)
            return pixelsOf(surface);
        const int w = std::min(scissor_.right, surface->getWidth()) - std::max(scissor_.left, 0);
        const int h = std::min(scissor_.bottom, surface->getHeight()) - std::max(scissor_.top, 0);
        return w > 0 && h > 0 ? static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) : 0;
    };
    // GL clears obey the write masks, so the masks are opened first. The dirty flag has the next
    // draw put the recorded ones back.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xffu);
    renderStatesDirty_ = true;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        // A D3DCOLOR holds alpha, red, green and blue from the highest byte down: 0xff804000 gives
        // red 128 / 255, about 0.5, green 64 / 255, about 0.25, blue 0 and alpha 1.
        const float rgba[4] = {static_cast<float>((color >> 16) & 0xffu) / 255.0f,
                               static_cast<float>((color >> 8) & 0xffu) / 255.0f,
                               static_cast<float>(color & 0xffu) / 255.0f,
                               static_cast<float>((color >> 24) & 0xffu) / 255.0f};
        for (GLint i = 0; i < 2; ++i) {
            if (renderTargets_[i] != nullptr)
                glClearNamedFramebufferfv(currentFramebuffer_, GL_COLOR, i, rgba);
            if (bound != nullptr && bound->targets[i] != nullptr)
                work_.pixelsCleared += clearedOf(bound->targets[i]);
        }
        markTargetsRendered();
    }
    if (depthStencil_ != nullptr) {
        const bool hasStencil = moGlFormatOf(depthStencil_->getFormat()).stencil;
        const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
        // A stencil clear asked of a format without stencil is dropped, and a depth clear in the
        // same call still happens.
        const bool clearStencil = (flags & D3DCLEAR_STENCIL) != 0 && hasStencil;
        if ((clearDepth || clearStencil) && bound != nullptr && bound->depth != nullptr)
            work_.pixelsCleared += clearedOf(bound->depth);
        // Depth and stencil together take a single GL call. Stencil values are cut to 8 bits, so
        // 0x1ff clears to 255.
        if (clearDepth && clearStencil)
            glClearNamedFramebufferfi(currentFramebuffer_, GL_DEPTH_STENCIL, 0, z,
                                      static_cast<GLint>(stencil & 0xffu));
        else if (clearDepth)
            glClearNamedFramebufferfv(currentFramebuffer_, GL_DEPTH, 0, &z);
        else if (clearStencil) {
            const GLint s = static_cast<GLint>(stencil & 0xffu);
            glClearNamedFramebufferiv(currentFramebuffer_, GL_STENCIL, 0, &s);
        }
    }
    return D3D_OK;
}

// ---------------------------------------------------------------- drawing

void moDevice::applyRenderStates() {
    // One flag stands for the whole table: a single changed state has the full set sent again.
    // Code that changes GL state on its own, as Clear and Present do, sets the flag to get the
    // recorded states back.
    if (!renderStatesDirty_)
        return;
    const auto& rs = renderStates_;
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
    // While the depth test is off, GL writes no depth whatever this mask says.
    glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_ALPHABLENDENABLE] != 0)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
    glBlendEquation(blendEquation(rs[D3DRS_BLENDOP]));
    // create makes clockwise faces the front faces, so D3DCULL_CW removes the front. The default
    // branch is CCW, the Direct3D setting at the start, and removes the back.
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE:
        glDisable(GL_CULL_FACE);
        break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    default:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }
    if (rs[D3DRS_STENCILENABLE] != 0)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    // GL clamps a negative reference to 0. Cutting the value to 8 bits before the signed cast
    // turns 0xffffffff into 255 instead of -1.
    glStencilFunc(compareFunction(rs[D3DRS_STENCILFUNC]),
                  static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xffu), rs[D3DRS_STENCILMASK]);
    glStencilOp(stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
                stencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    const std::uint32_t write = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: 0xf writes the whole colour, and 7
    // leaves alpha alone.
    glColorMask((write & 1u) != 0, (write & 2u) != 0, (write & 4u) != 0, (write & 8u) != 0);
    applyScissor(true);
    renderStatesDirty_ = false;
}

void moDevice::applyScissor(bool forDrawing) {
    // Scissor coordinates are window rows from row 0, which is the top row
    // here (y points down): the rectangle is given as it stands.
    if (forDrawing && renderStates_[D3DRS_SCISSORTESTENABLE] != 0) {
        // GL takes a width and height where the rectangle has right and bottom edges: left 10 and
        // right 110 give a width of 100.
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left,
                  scissor_.bottom - scissor_.top);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Brings one unit up to date in three steps: the binding if the texture changed, the mipmaps if a
// mip filter may read them, and the sampler parameters if a state changed. The mipmap step must
// stay ahead of the early return, because rendering into a texture sets neither of the two flags
// tested here.
void moDevice::applySampler(int unit, SamplerStage& s) {
    if (s.bindingDirty) {
        const GLuint name = s.texture != nullptr ? s.texture->getGlName() : 0;
        const GLenum target = s.texture != nullptr ? s.texture->getGlTarget() : 0;
        // A unit keeps one binding per target; drop the old one when the
        // target changes, so that a stage holds exactly one texture.
        if (s.boundTarget != 0 && s.boundTarget != target) {
            // Binding name 0 this way empties the targets of the unit together. It also serves a
            // stage set to null, whose new target is 0.
            const GLuint none = 0;
            glBindTextures(static_cast<GLuint>(unit), 1, &none);
        }
        if (name != 0)
            glBindTextureUnit(static_cast<GLuint>(unit), name);
        s.boundTarget = target;
        s.bindingDirty = false;
        glBindSampler(static_cast<GLuint>(unit), s.sampler);
    }
    // Stale mipmaps of a texture rendered into are rebuilt only when a draw
    // reads them: with no mip filter only the top level is sampled.
    if (s.texture != nullptr && s.states[D3DSAMP_MIPFILTER] != D3DTEXF_NONE)
        s.texture->refreshMipmaps();
    if (!s.dirty)
        return;
    const auto& st = s.states;
    // Filters above LINEAR, such as ANISOTROPIC, are treated as linear.
    const bool linearMin = st[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    // GL joins the min and mip filters in one value: LINEAR min with POINT mip gives
    // GL_LINEAR_MIPMAP_NEAREST. With mip NONE neither branch applies and the plain filter stays.
    if (st[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (st[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s.sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(s.sampler, GL_TEXTURE_MAG_FILTER,
                        st[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s.sampler, GL_TEXTURE_WRAP_S,
                        static_cast<GLint>(addressMode(st[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(s.sampler, GL_TEXTURE_WRAP_T,
                        static_cast<GLint>(addressMode(st[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(s.sampler, GL_TEXTURE_WRAP_R,
                        static_cast<GLint>(addressMode(st[D3DSAMP_ADDRESSW])));
    // The bytes are in the same order as the colour in Clear. GL uses this colour where an address
    // mode is BORDER.
    const std::uint32_t c = st[D3DSAMP_BORDERCOLOR];
    const float border[4] = {static_cast<float>((c >> 16) & 0xffu) / 255.0f,
                             static_cast<float>((c >> 8) & 0xffu) / 255.0f,
                             static_cast<float>(c & 0xffu) / 255.0f,
                             static_cast<float>((c >> 24) & 0xffu) / 255.0f};
    glSamplerParameterfv(s.sampler, GL_TEXTURE_BORDER_COLOR, border);
    s.dirty = false;
}

void moDevice::bindVertices(VertexLayout& layout, unsigned buffer, std::uint32_t offset,
                            std::uint32_t stride) {
    // Skips the GL call when the vertex array already reads from this place. The values are
    // remembered per layout, because the binding is part of the vertex array object and survives
    // while another one is bound.
    if (layout.buffer == buffer && layout.offset == offset && layout.boundStride == stride)
        return;
    glVertexArrayVertexBuffer(layout.vao, 0, buffer, static_cast<GLintptr>(offset),
                              static_cast<GLsizei>(stride));
    layout.buffer = buffer;
    layout.offset = offset;
    layout.boundStride = stride;
}

void moDevice::forgetBuffer(unsigned buffer) {
    // GL may give the name of a deleted buffer to a new one. Without this step the new buffer
    // would look as if it were attached already, and bindVertices or drawIndexed would skip
    // attaching it. Zero is the name of no buffer, so the next comparison fails as it should.
    for (VertexLayout& layout : layouts_) {
        if (layout.buffer == buffer)
            layout.buffer = 0;
        if (layout.indexBuffer == buffer)
            layout.indexBuffer = 0;
    }
}

moDevice::VertexLayout* moDevice::layoutFor(std::uint32_t fvf) {
    // Finds or makes the vertex array for an FVF. It describes where the attributes lie within a
    // vertex, and the buffer is attached later, so vertex buffers of one format share a layout.
    for (VertexLayout& layout : layouts_) {
        if (layout.fvf == fvf)
            return &layout;
    }
    const std::uint32_t stride = moFvfStride(fvf);
    // Null stands for an FVF without a usable layout; prepareDraw turns it into D3DERR_INVALIDCALL
    // before a draw is made.
    if (stride == 0)
        return nullptr;
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    moGlObjects::created(moGlObjects::vertexArray);
    GLuint offset = 0;
    // The calls below must follow the order in which an FVF stores its parts, because `offset`
    // grows by `bytes` with each one. For XYZ, NORMAL and DIFFUSE with one texture set, they start
    // at 0, 12, 24 and 28.
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalized,
                         GLuint bytes) {
        glEnableVertexArrayAttrib(vao, location);
        glVertexArrayAttribFormat(vao, location, size, type, normalized, offset);
        glVertexArrayAttribBinding(vao, location, 0);
        offset += bytes;
    };
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        attribute(0, 3, GL_FLOAT, GL_FALSE, 12);
        break;
    case D3DFVF_XYZW:
    case D3DFVF_XYZRHW:
        attribute(0, 4, GL_FLOAT, GL_FALSE, 16);
        break;
    default:
        break;
    }
    if ((fvf & D3DFVF_NORMAL) != 0)
        attribute(1, 3, GL_FLOAT, GL_FALSE, 12);
    // No attribute reads the point size, but its 4 bytes still push the later parts back.
    if ((fvf & D3DFVF_PSIZE) != 0)
        offset += 4;
    // Colours are D3DCOLOR values: B, G, R, A bytes.
    if ((fvf & D3DFVF_DIFFUSE) != 0)
        attribute(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    if ((fvf & D3DFVF_SPECULAR) != 0)
        attribute(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    const std::uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (std::uint32_t i = 0; i < sets && i < 8; ++i) {
        static constexpr GLint floats[4] = {2, 3, 4, 1};
        // Two bits per set, from bit 16 upwards, code the number of floats: 0 means 2, 1 means 3,
        // 2 means 4 and 3 means 1. An FVF containing 0x20000 has the code 2 for set 0, which gives
        // 4 floats, 16 bytes, at location 4.
        const GLint n = floats[(fvf >> (16 + 2 * i)) & 3u];
        attribute(4 + i, n, GL_FLOAT, GL_FALSE, static_cast<GLuint>(4 * n));
    }
    // The zeros say that no buffer is attached yet, so the first draw with this layout attaches
    // its own.
    layouts_.push_back(VertexLayout{fvf, vao, stride, 0, 0, 0, 0});
    return &layouts_.back();
}

moResult moDevice::prepareDraw(std::uint32_t fvf) {
    // Shared first half of both draw calls. It needs target 0 and the programs made by create. An
    // FVF without a layout is reported at the end, after the other state has been sent; that state
    // stays recorded as sent.
    bindFramebuffer();
    applyRenderStates();

    const moShaderCode* vertexCode =
        vertexShader_ != nullptr ? vertexShader_->getCode() : fixedVertex_;
    const GLuint vertexProgram = vertexCode->getProgram();
    const GLuint pixelProgram =
        pixelShader_ != nullptr ? pixelShader_->getProgram() : fixedPixel_->getProgram();
    // Program names are compared, not shader objects, so a shader that now holds other code is
    // noticed here without being set again.
    if (vertexProgram != boundVertexProgram_) {
        glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertexProgram);
        boundVertexProgram_ = vertexProgram;
    }
    if (pixelProgram != boundPixelProgram_) {
        glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixelProgram);
        boundPixelProgram_ = pixelProgram;
    }
    const int w = renderTargets_[0]->getWidth(), h = renderTargets_[0]->getHeight();
    // Direct3D 9 puts pixel centres on whole window coordinates, GL on halves:
    // the geometry moves by half a pixel to cover the same pixels. Rows move a
    // hair less, so that edges on whole rows never tie with pixel centres (GL
    // decides such ties as if y pointed up, the opposite of Direct3D's rule).
    if (vertexCode->offsetTargetWidth != w || vertexCode->offsetTargetHeight != h) {
        // Clip space is 2 units wide, so 1 / w is half a pixel: 0.00125 for a width of 800. For a
        // height of 600 the row shift is 0.984375 / 600, about 0.00164 instead of 0.00167. It is
        // negative because clip-space y grows upwards and window rows grow downwards. The size is
        // remembered in the code object, since the uniform lives in its program and keeps its
        // value while other shaders draw.
        glProgramUniform2f(vertexProgram, vertexCode->getPixelOffsetLocation(),
                           1.0f / static_cast<float>(w), -(63.0f / 64.0f) / static_cast<float>(h));
        vertexCode->offsetTargetWidth = w;
        vertexCode->offsetTargetHeight = h;
    }
    if (vertexShader_ == nullptr) {
        const GLuint p = vertexProgram;
        glProgramUniformMatrix4fv(p, fixed_.world, 1, GL_FALSE, world_.data());
        glProgramUniformMatrix4fv(p, fixed_.view, 1, GL_FALSE, view_.data());
        glProgramUniformMatrix4fv(p, fixed_.projection, 1, GL_FALSE, projection_.data());
        // Lit without lights: emissive plus the ambient light on the material.
        const std::uint32_t a = renderStates_[D3DRS_AMBIENT];
        const float ambient[3] = {static_cast<float>((a >> 16) & 0xffu) / 255.0f,
                                  static_cast<float>((a >> 8) & 0xffu) / 255.0f,
                                  static_cast<float>(a & 0xffu) / 255.0f};
        // With an ambient state of 0x00808080, a material ambient of 0.5 and an emissive part of
        // 0.1, a channel becomes about 0.1 + 0.5 * 0.5 = 0.35. Alpha comes from the diffuse
        // colour.
        glProgramUniform4f(
            p, fixed_.litColor, material_.Emissive.r + ambient[0] * material_.Ambient.r,
            material_.Emissive.g + ambient[1] * material_.Ambient.g,
            material_.Emissive.b + ambient[2] * material_.Ambient.b, material_.Diffuse.a);
        glProgramUniform1i(p, fixed_.lighting, renderStates_[D3DRS_LIGHTING] != 0 ? 1 : 0);
        glProgramUniform1i(p, fixed_.hasDiffuse, (fvf & D3DFVF_DIFFUSE) != 0 ? 1 : 0);
    }
    if (pixelShader_ == nullptr) {
        const moDeviceBaseTexture* t = stages_[0].texture;
        const bool useTexture =
            t != nullptr && t->getGlTarget() == GL_TEXTURE_2D && (fvf & D3DFVF_TEXCOUNT_MASK) != 0;
        glProgramUniform1i(pixelProgram, fixed_.useTexture, useTexture ? 1 : 0);
    }
    if (feedbackCheck) {
        // The stand-in samples a 2D texture on stage 0 when the vertices
        // have coordinates for it.
        const bool fixedTextured = pixelShader_ == nullptr && (fvf & D3DFVF_TEXCOUNT_MASK) != 0;
        checkFeedback(vertexCode, pixelShader_ != nullptr ? pixelShader_->getCode() : nullptr,
                      fixedTextured);
    }
    // Only stages whose texture or states changed need GL calls; textures
    // rendered into may need their mipmaps rebuilt before they are sampled.
    for (std::uint32_t pending = dirtyStages_ | texturedStages_; pending != 0;
         pending &= pending - 1) {
        // countr_zero finds the lowest set bit and the loop step clears it, so a mask of binary
        // 0101 visits units 0 and 2 and skips the rest.
        const int unit = std::countr_zero(pending);
        applySampler(unit, stages_[static_cast<std::size_t>(unit)]);
    }
    dirtyStages_ = 0;
    // Looked up here so that a bad FVF is refused before drawing. The callers look the layout up
    // again and can count on getting one.
    const VertexLayout* layout = layoutFor(fvf);
    if (layout == nullptr)
        return D3DERR_INVALIDCALL;
    if (boundVertexArray_ != layout->vao) {
        glBindVertexArray(layout->vao);
        boundVertexArray_ = layout->vao;
    }
    return D3D_OK;
}

moResult moDevice::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                                 std::uint32_t primitiveCount) {
    // Tested ahead of drawing_, so a wrong call fails even while drawing is off.
    if (stream_ == nullptr || primitiveCount == 0)
        return D3DERR_INVALIDCALL;
    if (!drawing_)
        return D3D_OK;
    const moResult prepared = prepareDraw(fvf_);
    if (FAILED(prepared))
        return prepared;
    VertexLayout* layout = layoutFor(fvf_);
    const std::uint32_t stride = streamStride_ != 0 ? streamStride_ : layout->stride;
    bindVertices(*layout, stream_->getGlName(), streamOffset_, stride);
    GLsizei vertices = 0;
    const GLenum mode = primitiveMode(type, primitiveCount, vertices);
    // startVertex counts in strides from the stream offset: offset 64, stride 32 and start 2 begin
    // at byte 64 + 64 = 128.
    glDrawArrays(mode, static_cast<GLint>(startVertex), vertices);
    ++work_.drawCalls;
    // Points and lines count as a draw call but add no triangles.
    if (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN)
        work_.triangles += primitiveCount;
    markTargetsRendered();
    return D3D_OK;
}

// Draws a triangle list from the buffers given, with tightly packed vertices from byte 0. The FVF,
// buffer, offset and stride recorded by SetFVF and SetStreamSource are neither used nor changed.
moResult moDevice::drawIndexed(std::uint32_t fvf, moDeviceVertexBuffer* vertices,
                               moDeviceIndexBuffer* indices, std::uint32_t indexCount) {
    if (!drawing_)
        return D3D_OK;
    const moResult prepared = prepareDraw(fvf);
    if (FAILED(prepared))
        return prepared;
    VertexLayout* layout = layoutFor(fvf);
    bindVertices(*layout, vertices->getGlName(), 0, layout->stride);
    // The index buffer is part of the vertex array object, like the vertex buffer, so it too is
    // remembered per layout.
    if (layout->indexBuffer != indices->getGlName()) {
        glVertexArrayElementBuffer(layout->vao, indices->getGlName());
        layout->indexBuffer = indices->getGlName();
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    ++work_.drawCalls;
    work_.triangles += indexCount / 3u;
    markTargetsRendered();
    return D3D_OK;
}

// The flag refuses a second BeginScene and an EndScene without a beginning. DrawPrimitive and
// drawIndexed do not test it.
moResult moDevice::BeginScene() {
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

moResult moDevice::EndScene() {
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

moResult moDevice::Present() {
    // Without a swap chain the window is taken to be as large as the back buffer, and nothing is
    // swapped at the end.
    int windowWidth = width_, windowHeight = height_;
    if (swapChain_ != nullptr)
        swapChain_->getDrawableSize(windowWidth, windowHeight);
    // The picture keeps its shape: as large as the window allows, centred,
    // black on the other sides (a window of another shape, a full screen).
    const moFitRect shown = moFitRect::centred(windowWidth, windowHeight, width_, height_);
    // The window is shown whole, whatever the last draw's scissor.
    applyScissor(false);
    // The scissor test was switched off without changing the recorded state, so the next draw has
    // to send the states again.
    renderStatesDirty_ = true;
    // Without bars the copy covers the whole window and no clear is needed. The copy keeps pixels
    // exact with GL_NEAREST at equal size and smooths them when it scales.
    if (shown.width != windowWidth || shown.height != windowHeight) {
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); // clears obey the write mask
        renderStatesDirty_ = true;
        glClearNamedFramebufferfv(0, GL_COLOR, 0, black);
    }
    // The back buffer is stored top row first, the window bottom row first.
    glBlitNamedFramebuffer(
        presentFramebuffer_, 0, 0, 0, width_, height_, shown.x, shown.y + shown.height,
        shown.x + shown.width, shown.y, GL_COLOR_BUFFER_BIT,
        shown.width == width_ && shown.height == height_ ? GL_NEAREST : GL_LINEAR);
    if (swapChain_ != nullptr)
        swapChain_->swapBuffers();
    return D3D_OK;
}

// ---------------------------------------------------------------- inspection

void moDevice::finish() {
    glFinish();
}

void moDevice::startWorkQueries() {
    // Opens a query for written samples and, where the driver offers it, one for fragment shader
    // runs. Both stay open across frames, and readWork closes them briefly to read. samplesQuery_
    // is made in either case, so it shows whether a call came before. drawsAtLastRead_ takes the
    // present count, so a read before the next draw has nothing to collect.
    if (samplesQuery_ != 0)
        return;
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) {
        // Named by glGenQueries: Mesa's glCreateQueries refuses this target.
        glGenQueries(1, &fragmentQuery_);
        moGlObjects::created(moGlObjects::query);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, fragmentQuery_);
        work_.hasFragmentsShaded = true;
    }
    glGenQueries(1, &samplesQuery_);
    moGlObjects::created(moGlObjects::query);
    glBeginQuery(GL_SAMPLES_PASSED, samplesQuery_);
    work_.hasSamplesPassed = true;
    drawsAtLastRead_ = work_.drawCalls;
}

moWorkCounts moDevice::readWork() {
    // The finish comes first even when no draw followed the last read, because clears and copies
    // may still be running and a time taken after this call should include them. The result holds
    // running totals, so the work of a section is the difference between two reads.
    glFinish();
    // Only draws shade or write samples. Ending and restarting a query costs
    // far more than a finish on a software driver, and the profiler reads at
    // every section boundary, most of which follow no drawing at all.
    if (work_.drawCalls == drawsAtLastRead_)
        return work_;
    drawsAtLastRead_ = work_.drawCalls;
    // A query's count is read after it ends; a new one runs on at once.
    const auto take = [](GLenum target, unsigned query, std::uint64_t& total) {
        // Asking for the result waits until it is there. A restarted query counts from 0 again,
        // which is why its count is added to the total.
        glEndQuery(target);
        GLuint64 count = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
        total += count;
        glBeginQuery(target, query);
    };
    if (fragmentQuery_ != 0)
        take(GL_FRAGMENT_SHADER_INVOCATIONS, fragmentQuery_, work_.fragmentsShaded);
    if (samplesQuery_ != 0)
        take(GL_SAMPLES_PASSED, samplesQuery_, work_.samplesPassed);
    return work_;
}

std::vector<std::uint8_t> moDevice::readBackBuffer() {
    // Four bytes per pixel in the order red, green, blue, alpha, with the top row first, as the
    // back buffer is stored.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) *
                                     static_cast<std::size_t>(height_) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(backBuffer_->getGlName(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      static_cast<GLsizei>(pixels.size()), pixels.data());
    return pixels;
}

std::vector<float> moDevice::readSurface(moDeviceSurface* surface) {
    const auto count = static_cast<std::size_t>(surface->getWidth()) *
                       static_cast<std::size_t>(surface->getHeight()) * 4u;
    std::vector<float> pixels(count);
    // Depth surfaces and renderbuffers give an empty vector. The surface was already asked for its
    // size above, so it must not be null.
    if (surface->isDepthStencil() || surface->isRenderbuffer())
        return {};
    // A short-lived framebuffer picks out the one level, or one layer of it, that the surface
    // stands for. Reading as GL_FLOAT keeps values beyond 0..1 in float formats.
    GLuint name = 0;
    glCreateFramebuffers(1, &name);
    moGlObjects::created(moGlObjects::framebuffer);
    if (surface->getLayer() >= 0)
        glNamedFramebufferTextureLayer(name, GL_COLOR_ATTACHMENT0, surface->getGlName(),
                                       surface->getLevel(), surface->getLayer());
    else
        glNamedFramebufferTexture(name, GL_COLOR_ATTACHMENT0, surface->getGlName(),
                                  surface->getLevel());
    glNamedFramebufferReadBuffer(name, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surface->getWidth(), surface->getHeight(), GL_RGBA, GL_FLOAT, pixels.data());
    // bindFramebuffer binds drawing and reading together, so the read side goes back to the
    // framebuffer in use.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, currentFramebuffer_);
    {
        glDeleteFramebuffers(1, &name);
        moGlObjects::deleted(moGlObjects::framebuffer);
    }
    return pixels;
}

std::vector<float> moDevice::readDepth(moDeviceSurface* surface,
                                       std::vector<std::uint8_t>* stencil) {
    // Gives one float per pixel, or an empty vector for null and for colour surfaces.
    if (surface == nullptr || !surface->isDepthStencil())
        return {};
    const auto count = static_cast<std::size_t>(surface->getWidth()) *
                       static_cast<std::size_t>(surface->getHeight());
    std::vector<float> depth(count);
    GLuint name = 0;
    glCreateFramebuffers(1, &name);
    moGlObjects::created(moGlObjects::framebuffer);
    const bool hasStencil = moGlFormatOf(surface->getFormat()).stencil;
    glNamedFramebufferRenderbuffer(name,
                                   hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                   GL_RENDERBUFFER, surface->getGlName());
    // There is no colour attachment, so the colour read buffer is set to none.
    glNamedFramebufferReadBuffer(name, GL_NONE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
    // The stencil read depends on this: with GL's usual alignment of 4, a row of 5 one-byte pixels
    // would take 8 bytes and the data would run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surface->getWidth(), surface->getHeight(), GL_DEPTH_COMPONENT, GL_FLOAT,
                 depth.data());
    // Without a stencil part in the format the caller's vector is left as it was, neither emptied
    // nor resized.
    if (stencil != nullptr && hasStencil) {
        stencil->resize(count);
        glReadPixels(0, 0, surface->getWidth(), surface->getHeight(), GL_STENCIL_INDEX,
                     GL_UNSIGNED_BYTE, stencil->data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, currentFramebuffer_);
    {
        glDeleteFramebuffers(1, &name);
        moGlObjects::deleted(moGlObjects::framebuffer);
    }
    return depth;
}

#include "render/device/moDevice.h"

#include "render/device/moSwapChain.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace {

long long glErrors = 0;

void GLAPIENTRY onDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                               const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR)
        return;
    (void)severity;
    ++glErrors;
    std::fprintf(stderr, "morrowlight: OpenGL error: %.*s\n", static_cast<int>(length), message);
}

} // namespace

moDevice::moDevice(int backBufferWidth, int backBufferHeight, moSwapChain* swapChain)
    : width_(backBufferWidth), height_(backBufferHeight), swapChain_(swapChain) {}

moDevice::~moDevice() {
    if (backBufferFramebuffer_ != 0)
        glDeleteFramebuffers(1, &backBufferFramebuffer_);
    if (backBufferColor_ != 0)
        glDeleteTextures(1, &backBufferColor_);
    if (backBufferDepthStencil_ != 0)
        glDeleteRenderbuffers(1, &backBufferDepthStencil_);
}

bool moDevice::isContextAcceptable(std::string& reason) {
    const int version = epoxy_gl_version();
    if (version < 45) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        reason = "OpenGL 4.5 core is needed, the driver offers " +
                 std::string(text != nullptr ? text : "none");
        return false;
    }
    return true;
}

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

long long moDevice::getGlErrorCount() {
    return glErrors;
}

bool moDevice::create(std::string& error) {
    // Direct3D conventions: depth 0..1, and window coordinates with y down so
    // that every render target is stored top row first.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

    glCreateTextures(GL_TEXTURE_2D, 1, &backBufferColor_);
    glTextureStorage2D(backBufferColor_, 1, GL_RGBA8, width_, height_);
    glTextureParameteri(backBufferColor_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(backBufferColor_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glCreateRenderbuffers(1, &backBufferDepthStencil_);
    glNamedRenderbufferStorage(backBufferDepthStencil_, GL_DEPTH24_STENCIL8, width_, height_);
    glCreateFramebuffers(1, &backBufferFramebuffer_);
    glNamedFramebufferTexture(backBufferFramebuffer_, GL_COLOR_ATTACHMENT0, backBufferColor_, 0);
    glNamedFramebufferRenderbuffer(backBufferFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT,
                                   GL_RENDERBUFFER, backBufferDepthStencil_);
    const GLenum status = glCheckNamedFramebufferStatus(backBufferFramebuffer_, GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[96];
        std::snprintf(text, sizeof text, "the %dx%d back buffer is incomplete (status 0x%04x)",
                      width_, height_, status);
        error = text;
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, backBufferFramebuffer_);
    glViewport(0, 0, width_, height_);
    return true;
}

void moDevice::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) {
    GLbitfield mask = 0;
    if ((flags & clearTarget) != 0) {
        glClearColor(static_cast<float>((color >> 16) & 0xffu) / 255.0f,
                     static_cast<float>((color >> 8) & 0xffu) / 255.0f,
                     static_cast<float>(color & 0xffu) / 255.0f,
                     static_cast<float>((color >> 24) & 0xffu) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & clearZBuffer) != 0) {
        glClearDepthf(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & clearStencil) != 0) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xffu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
}

void moDevice::BeginScene() {}

void moDevice::EndScene() {}

void moDevice::Present() {
    int windowWidth = width_, windowHeight = height_;
    if (swapChain_ != nullptr)
        swapChain_->getDrawableSize(windowWidth, windowHeight);
    // The back buffer is stored top row first, the window bottom row first.
    glBlitNamedFramebuffer(backBufferFramebuffer_, 0, 0, 0, width_, height_, 0, windowHeight,
                           windowWidth, 0, GL_COLOR_BUFFER_BIT,
                           windowWidth == width_ && windowHeight == height_ ? GL_NEAREST
                                                                            : GL_LINEAR);
    if (swapChain_ != nullptr)
        swapChain_->swapBuffers();
    glBindFramebuffer(GL_FRAMEBUFFER, backBufferFramebuffer_);
}

std::vector<std::uint8_t> moDevice::readBackBuffer() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) *
                                     static_cast<std::size_t>(height_) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backBufferFramebuffer_);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

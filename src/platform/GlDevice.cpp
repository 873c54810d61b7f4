/*
 * Implements the render device on OpenGL through SDL. A shared context object tracks which context
 * is current, the texture bound on unit 0 and the render target. Textures and buffers hold only a
 * weak pointer to it, so they make no GL calls once it is gone. Draws go into the render target if
 * one is set, else into an off-screen back-buffer texture, or straight into the window when
 * direct. Present then scales the back buffer onto the window and swaps. Row 0 is the top in every
 * framebuffer the device makes, and yScale and the viewport arithmetic flip this for the window,
 * whose row 0 is its bottom.
 */
#include "platform/GlDevice.h"

#include <algorithm>
#include <cstddef>

#include "platform/SdlWindow.h"

namespace {

// The fixed-function texture stage: colour = texture x vertex colour and alpha
// = texture alpha x vertex alpha, or the vertex colour alone without a texture.
// The vertex colour's bytes are B, G, R, A in memory: read as four bytes,
// swizzled here (ES has no BGRA attribute format).
constexpr const char* vertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 texCoord;
uniform mat4 transform;
uniform float yScale;
out vec4 vertexColor;
out vec2 vertexTexCoord;
void main() {
    vec4 p = transform * vec4(position, 1.0);
    p.y *= yScale;
    p.z = 0.0;
    gl_Position = p;
    vertexColor = color.bgra;
    vertexTexCoord = texCoord;
}
)";

// Two programs rather than one with a switch: the plainest shader per draw
// lets a software rasteriser take its fast paths.
constexpr const char* texturedFragmentShader = R"(
in vec4 vertexColor;
in vec2 vertexTexCoord;
uniform sampler2D picture;
out vec4 fragmentColor;
void main() {
    fragmentColor = texture(picture, vertexTexCoord) * vertexColor;
}
)";

// Used for draws without a texture (programs[0]). It reads no texture coordinates, so such draws
// need nothing bound.
constexpr const char* plainFragmentShader = R"(
in vec4 vertexColor;
out vec4 fragmentColor;
void main() {
    fragmentColor = vertexColor;
}
)";

// glGetError hands back one queued flag per call, so the loop drains them all; a later check then
// reports only the calls that follow.
void ClearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The version line goes in as the first of two source strings, so the shader bodies carry no
// #version and one body serves both desktop and browser. On failure this returns 0 and puts the
// log, cut to 1024 bytes, in error.
GLuint Compile(GLenum kind, const char* body, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* source[2] = {vk_glslVersion, body};
    glShaderSource(shader, 2, source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader compilation failed: ") + log;
    glDeleteShader(shader);
    return 0;
}

// If the vertex stage fails, the fragment stage is never compiled. After linking, both shaders are
// deleted at once: attached shaders are only marked, and GL frees them with the program.
GLuint Link(const char* fragmentShader, std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexShader, error);
    if (!vertex) return 0;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentShader, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader linking failed: ") + log;
    glDeleteProgram(program);
    return 0;
}

// A value outside the enum falls back to GL_ONE.
GLenum Factor(vk_BlendFactor factor) {
    switch (factor) {
        case vk_BlendFactor::Zero: return GL_ZERO;
        case vk_BlendFactor::One: return GL_ONE;
        case vk_BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
        case vk_BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case vk_BlendFactor::SourceColor: return GL_SRC_COLOR;
        case vk_BlendFactor::OneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    }
    return GL_ONE;
}

// The vertex layout: position, ARGB colour (bytes B, G, R, A in memory), texture coordinates.
void BindVertices(GLuint buffer) {
    // glVertexAttribPointer records whichever array buffer is bound at the time, so the bind must
    // come first. The colour is read as four normalised bytes, 0..255 to 0..1, and the vertex
    // shader puts them in order.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vk_DeviceVertex),
                          reinterpret_cast<const void*>(offsetof(vk_DeviceVertex, x)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(vk_DeviceVertex),
                          reinterpret_cast<const void*>(offsetof(vk_DeviceVertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(vk_DeviceVertex),
                          reinterpret_cast<const void*>(offsetof(vk_DeviceVertex, u)));
}

}  // namespace

// ---- context ----

vk_GlContext::vk_GlContext(std::shared_ptr<vk_SdlWindow> sdlWindow, SDL_GLContext glContext)
    : window(std::move(sdlWindow)), context(glContext) {}

// After this, textures and buffers that outlive the device find their weak pointer empty and skip
// their GL calls.
vk_GlContext::~vk_GlContext() { SDL_GL_DeleteContext(context); }

// The SDL call is skipped when this context is already current.
void vk_GlContext::MakeCurrent() const {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window->Get(), context);
}

// Caches the binding on unit 0 to save redundant binds. Every bind must go through here, or the
// cache and GL disagree and a texture can be drawn with the wrong one bound.
void vk_GlContext::BindTexture(GLuint name) {
    if (name == boundTexture) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture = name;
}

// Must run before a name is deleted: GL reverts a deleted bound texture to 0 and may hand the name
// out again, which would leave the cache believing it is still bound.
void vk_GlContext::Forget(GLuint name) {
    if (name == boundTexture) boundTexture = 0;
}

// ---- textures ----

vk_GlTexture::vk_GlTexture(std::weak_ptr<vk_GlContext> context, int32_t w, int32_t h)
    : owner(std::move(context)), width(w), height(h) {}

// Clearing target here keeps TargetFramebuffer from following a pointer to a destroyed texture.
vk_GlTexture::~vk_GlTexture() {
    const auto context = owner.lock();
    if (!context) return;  // the context took its objects with it
    context->MakeCurrent();
    if (context->target == this) context->target = nullptr;
    context->Forget(name);
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (name) glDeleteTextures(1, &name);
}

// Errors are cleared first, so the check after the upload sees only the allocation. Max level 0
// makes the single level complete without mipmaps. On a failure after glGenTextures, name stays
// set, so the destructor still deletes the texture.
bool vk_GlTexture::Make(bool renderTarget, std::string& error) {
    const auto context = owner.lock();
    if (!context) {
        error = "the device is gone";
        return false;
    }
    context->MakeCurrent();
    ClearErrors();
    glGenTextures(1, &name);
    context->BindTexture(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    vk_GlUploadBgra(width, height, nullptr, width * 4, true);
    if (glGetError() != GL_NO_ERROR) {
        error = "out of texture memory";
        return false;
    }
    // Start transparent black: render targets are drawn over, and a texture written only in
    // its top-left corner shows nothing undefined around the picture.
    GLuint clearFramebuffer = 0;
    // A framebuffer is needed only to clear the new texture. Render targets keep it for drawing,
    // and other textures delete it at once.
    glGenFramebuffers(1, &clearFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, clearFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &clearFramebuffer);
        error = "the texture cannot be drawn into";
        return false;
    }
    // glClear honours the scissor box that Draw leaves enabled, so the scissor is turned off to
    // reach every pixel.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (renderTarget)
        framebuffer = clearFramebuffer;
    else
        glDeleteFramebuffers(1, &clearFramebuffer);
    return true;
}

// The rectangle must fit in the texture and goes to its top-left corner. A 100 x 50 write into a
// 128 x 64 texture leaves the rest as it was, transparent black from Make if never written. A
// zero-sized write succeeds without touching GL, and pitch must cover at least one row.
bool vk_GlTexture::Write(const uint8_t* pixels, int32_t w, int32_t h, int32_t pitch) {
    if (w < 0 || h < 0 || w > width || h > height) return false;
    if (w == 0 || h == 0) return true;
    if (!pixels || pitch < w * 4) return false;
    const auto context = owner.lock();
    if (!context) return false;
    context->MakeCurrent();
    context->BindTexture(name);
    // Alignment 1 makes GL take each row exactly where the upload's pitch or packed copy puts it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    vk_GlUploadBgra(w, h, pixels, pitch, false);
    return true;
}

// ---- buffers ----

vk_GlBuffer::vk_GlBuffer(std::weak_ptr<vk_GlContext> context, vk_BufferKind kind, size_t bytes)
    : owner(std::move(context)),
      target(kind == vk_BufferKind::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER),
      size(bytes) {}

vk_GlBuffer::~vk_GlBuffer() {
    const auto context = owner.lock();
    if (!context) return;
    context->MakeCurrent();
    if (name) glDeleteBuffers(1, &name);
}

// Storage is allocated without data, and stream usage suits contents rewritten on each use. An
// element-array binding is left in place, since it lives in the vertex array. The result is false
// on any GL error raised by these calls.
bool vk_GlBuffer::Make() {
    const auto context = owner.lock();
    if (!context) return false;
    context->MakeCurrent();
    ClearErrors();
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
    // The index binding belongs to the vertex array, which Draw binds again.
    if (target == GL_ARRAY_BUFFER) glBindBuffer(target, 0);
    return glGetError() == GL_NO_ERROR;
}

// More bytes than the buffer holds are refused, while zero bytes succeed with no context needed.
// Data always starts at offset 0.
bool vk_GlBuffer::Write(const void* data, size_t bytes) {
    if (bytes > size) return false;
    if (bytes == 0) return true;
    const auto context = owner.lock();
    if (!data || !context) return false;
    context->MakeCurrent();
    glBindBuffer(target, name);
    // Fresh storage first: draws still queued with the old contents keep
    // theirs, instead of the driver waiting for them to finish.
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    if (target == GL_ARRAY_BUFFER) glBindBuffer(target, 0);
    return true;
}

// ---- device ----

std::unique_ptr<vk_GlDevice> vk_GlDevice::Create(std::shared_ptr<vk_SdlWindow> window, const vk_WindowParams& params,
                                                 std::string& error) {
    // The order matters: context, then current, then the version check, then Init. Every early
    // return drops the shared context, whose destructor deletes the SDL context again.
    if (!window) {
        error = "there is no main window";
        return nullptr;
    }
    SDL_GLContext made = SDL_GL_CreateContext(window->Get());
    if (!made) {
        error = std::string("no ") + vk_glName + " context: " + SDL_GetError();
        return nullptr;
    }
    auto context = std::make_shared<vk_GlContext>(std::move(window), made);
    context->MakeCurrent();
    if (!vk_GlContextUsable()) {
        error = std::string(vk_glName) + " is not available";
        return nullptr;
    }
    std::unique_ptr<vk_GlDevice> device(new vk_GlDevice(std::move(context)));
    if (!device->Init(params, error)) return nullptr;
    return device;
}

vk_GlDevice::vk_GlDevice(std::shared_ptr<vk_GlContext> glContext) : context(std::move(glContext)) {}

// The context is made current first, so each delete reaches the right objects. The back buffer
// goes while the context is still held, so its destructor can still make GL calls.
vk_GlDevice::~vk_GlDevice() {
    context->MakeCurrent();
    backBuffer.reset();
    if (presentBuffer) glDeleteBuffers(1, &presentBuffer);
    for (auto& pair : samplers) glDeleteSamplers(2, pair);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    for (const Program& each : programs)
        if (each.name) glDeleteProgram(each.name);
}

// programs[0] is the plain program and programs[1] the textured one. The picture sampler is
// pointed at unit 0 once, since BindTexture binds only there.
bool vk_GlDevice::Init(const vk_WindowParams& params, std::string& error) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    for (int textured = 0; textured < 2; ++textured) {
        Program& made = programs[textured];
        made.name = Link(textured ? texturedFragmentShader : plainFragmentShader, error);
        if (!made.name) return false;
        glUseProgram(made.name);
        made.transform = glGetUniformLocation(made.name, "transform");
        made.yScale = glGetUniformLocation(made.name, "yScale");
        if (textured) glUniform1i(glGetUniformLocation(made.name, "picture"), 0);
    }

    // One vertex array serves every draw: its three attributes stay enabled, and Draw and Present
    // bind it again each time.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);

    // samplers[linear][wrap] holds four filter and address combinations. samplers[1][0], linear
    // with clamp, is the one Present uses when scaling.
    for (int linear = 0; linear < 2; ++linear) {
        glGenSamplers(2, samplers[linear]);
        for (int wrap = 0; wrap < 2; ++wrap) {
            const GLuint sampler = samplers[linear][wrap];
            const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
            const GLint address = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address);
        }
    }

    // The back buffer's texture covers the window's viewport; its row 0 (the top) goes to the top.
    const vk_DeviceVertex quad[4] = {{-1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                     {1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                     {-1.0f, -1.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                     {1.0f, -1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f}};
    glGenBuffers(1, &presentBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, presentBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Blending starts on. Draw switches it per call, and Present turns it off only for its own
    // copy.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);

    // The back buffer must exist before ChooseTarget compares its size with the window's.
    if (!MakeBackBuffer(params.width, params.height, error)) return false;
    SetSwapInterval();
    ChooseTarget();
    return true;
}

// Drawing goes straight to the window only when no read-back is wanted and the drawable matches
// the back buffer exactly. An 800 x 600 back buffer in a 1600 x 1200 high-DPI drawable is drawn
// into the texture and scaled instead. The check runs again after every Present, since the window
// can change size.
void vk_GlDevice::ChooseTarget() {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(context->Window().Get(), &drawableWidth, &drawableHeight);
    direct = !readable && drawableWidth == backWidth && drawableHeight == backHeight;
}

// Setting the flag moves drawing onto the back-buffer texture from the next draw on.
void vk_GlDevice::SetReadable(bool flag) {
    readable = flag;
    ChooseTarget();
}

// The new texture is built before the old one is replaced, so a failed size keeps the previous
// back buffer. The window gets the new size too.
bool vk_GlDevice::MakeBackBuffer(int32_t width, int32_t height, std::string& error) {
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
        error = "back-buffer size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    auto made = std::make_unique<vk_GlTexture>(context, width, height);
    if (!made->Make(true, error)) return false;
    backBuffer = std::move(made);
    backWidth = width;
    backHeight = height;
    context->Window().backWidth = width;
    context->Window().backHeight = height;
    return true;
}

void vk_GlDevice::SetSwapInterval() { vk_GlWaitForRefresh(); }

// The render target is dropped, so drawing resumes on the back buffer or the window.
bool vk_GlDevice::Reset(const vk_WindowParams& params) {
    context->MakeCurrent();
    std::string error;
    if (!MakeBackBuffer(params.width, params.height, error)) return false;
    context->target = nullptr;
    SetSwapInterval();
    ChooseTarget();
    return true;
}

// The render target comes first, then the window when direct, else the back buffer's framebuffer.
GLuint vk_GlDevice::TargetFramebuffer() const {
    if (context->target) return context->target->Framebuffer();
    return direct ? 0 : backBuffer->Framebuffer();
}

// The scissor is off so the whole target is cleared, not just the last draw's viewport.
void vk_GlDevice::Clear(float red, float green, float blue, float alpha) {
    context->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Null returns drawing to the back buffer. A texture that is not a render target, or was made by
// another context, is refused, and the current target stays as it was.
bool vk_GlDevice::SetRenderTarget(vk_DeviceTexture* texture) {
    if (!texture) {
        context->target = nullptr;
        return true;
    }
    auto* glTexture = dynamic_cast<vk_GlTexture*>(texture);
    if (!glTexture || !glTexture->IsRenderTarget() || !glTexture->BelongsTo(context.get())) return false;
    context->target = glTexture;
    return true;
}

// Each side must lie between 1 and maxTextureSize. Render targets keep their framebuffer for
// SetRenderTarget.
std::shared_ptr<vk_DeviceTexture> vk_GlDevice::CreateTexture(int32_t width, int32_t height, vk_TextureUsage usage,
                                                             std::string& error) {
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
        error = "texture size " + std::to_string(width) + " x " + std::to_string(height) +
                " is not supported (largest " + std::to_string(maxTextureSize) + ")";
        return nullptr;
    }
    const bool renderTarget = usage == vk_TextureUsage::RenderTarget;
    auto texture = std::make_shared<vk_GlTexture>(context, width, height);
    if (!texture->Make(renderTarget, error)) return nullptr;
    return texture;
}

// Null when GL reports an error while allocating.
std::unique_ptr<vk_DeviceBuffer> vk_GlDevice::CreateBuffer(vk_BufferKind kind, size_t bytes) {
    auto buffer = std::make_unique<vk_GlBuffer>(context, kind, bytes);
    if (!buffer->Make()) return nullptr;
    return buffer;
}

// A call with buffers or a texture from another device, or of the wrong kind, is dropped without
// drawing anything.
void vk_GlDevice::Draw(const vk_DrawCall& call) {
    const auto* vertices = dynamic_cast<const vk_GlBuffer*>(call.vertices);
    if (!vertices || !vertices->BelongsTo(context.get()) || vertices->HoldsIndices()) return;
    if (call.viewportWidth <= 0 || call.viewportHeight <= 0) return;  // an empty clip shows nothing
    const auto* indices = dynamic_cast<const vk_GlBuffer*>(call.indices);
    if (call.indices && (!indices || !indices->BelongsTo(context.get()) || !indices->HoldsIndices())) return;
    auto* texture = dynamic_cast<vk_GlTexture*>(call.texture);
    if (call.texture && (!texture || !texture->BelongsTo(context.get()))) return;

    const GLenum mode = call.primitive == vk_Primitive::Lines ? GL_LINES : GL_TRIANGLES;
    const uint32_t perPrimitive = mode == GL_LINES ? 2 : 3;
    // Never more than the buffers hold.
    uint32_t count = indices ? std::min<uint64_t>(call.indexCount, indices->GetSize() / sizeof(uint16_t))
                             : std::min<uint64_t>(call.vertexCount, vertices->GetSize() / sizeof(vk_DeviceVertex));
    // The count is rounded down to whole primitives. An indexCount of 10 with a 16-byte index
    // buffer is first held to 8 indices, then cut to 6, two triangles.
    count -= count % perPrimitive;
    if (count == 0) return;

    context->MakeCurrent();
    const GLuint framebuffer = TargetFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The viewport, with the projection the caller made for it, is the clip; row 0 is the top, so the
    // viewport's top edge counts from row 0, except in the window, whose row 0 is its bottom. The
    // scissor keeps lines from bleeding past its edges.
    const bool window = framebuffer == 0;
    // The window is drawn to only when direct, which needs the drawable height to equal
    // backHeight. Example: backHeight 600, viewportY 100 and height 200 give a GL y of 600 - 100 -
    // 200 = 300.
    const GLint viewportY = window ? backHeight - call.viewportY - call.viewportHeight : call.viewportY;
    glViewport(call.viewportX, viewportY, call.viewportWidth, call.viewportHeight);
    glEnable(GL_SCISSOR_TEST);
    glScissor(call.viewportX, viewportY, call.viewportWidth, call.viewportHeight);

    // One and Zero simply replace the target, so blending is switched off. Otherwise alpha always
    // blends as one plus one minus source alpha, whatever the colour factors are.
    if (call.sourceColor == vk_BlendFactor::One && call.destinationColor == vk_BlendFactor::Zero) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(Factor(call.sourceColor), Factor(call.destinationColor), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    const vk_Matrix transform = call.world * call.projection;
    // programs[1] is used only when a texture is drawn.
    const Program& used = programs[texture ? 1 : 0];
    glUseProgram(used.name);
    glUniformMatrix4fv(used.transform, 1, GL_FALSE, &transform.m[0][0]);
    glUniform1f(used.yScale, window ? 1.0f : -1.0f);  // top of the clip space to row 0
    // Untextured draws leave the binding alone (changing it is costly), unless it is the texture drawn into.
    if (texture)
        context->BindTexture(texture->Name());
    else if (context->target && context->IsBound(context->target->Name()))
        context->BindTexture(0);
    // The sampler is chosen on every draw from the call's filter and wrap, even when no texture is
    // used.
    glBindSampler(0, samplers[call.filter == vk_TextureFilter::Linear ? 1 : 0][call.wrap ? 1 : 0]);

    // The vertex array is bound before BindVertices and the element buffer, because both the
    // attribute pointers and the index binding are stored in it.
    glBindVertexArray(vertexArray);
    BindVertices(vertices->Name());
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Name());
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    }
}

// In direct mode the frame is already in the window, so only the swap is needed. Otherwise the
// window is cleared to opaque black, which leaves bars wherever the fitted rectangle does not
// reach.
void vk_GlDevice::Present() {
    context->MakeCurrent();
    SDL_Window* window = context->Window().Get();
    if (direct) {
        SDL_GL_SwapWindow(window);
        ChooseTarget();
        return;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // An empty fitted rectangle draws nothing, and the window shows only the black clear.
    const vk_PresentRect rect = vk_PresentRect::Fit(backWidth, backHeight, drawableWidth, drawableHeight);
    if (rect.width > 0 && rect.height > 0) {
        // The window's row 0 is its bottom row.
        glViewport(rect.x, drawableHeight - rect.y - rect.height, rect.width, rect.height);
        glDisable(GL_BLEND);
        const vk_Matrix identity;
        const Program& textured = programs[1];
        glUseProgram(textured.name);
        glUniformMatrix4fv(textured.transform, 1, GL_FALSE, &identity.m[0][0]);
        glUniform1f(textured.yScale, 1.0f);
        context->BindTexture(backBuffer->Name());
        const bool scaled = rect.width != backWidth || rect.height != backHeight;
        // Nearest sampling at 1:1 copies pixels exactly; linear sampling is used only when the
        // picture is stretched.
        glBindSampler(0, samplers[scaled ? 1 : 0][0]);
        glBindVertexArray(vertexArray);
        BindVertices(presentBuffer);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Blending is restored for the next frame's draws, which expect it on.
        glEnable(GL_BLEND);
    }
    SDL_GL_SwapWindow(window);
    // Recomputing after the swap lets the next frame go direct, or stop going direct, as the
    // window's size changes.
    ChooseTarget();
}

// Reads from wherever the frame was drawn. The bytes come out R, G, B, A, not in the B, G, R, A
// order used for uploads.
bool vk_GlDevice::ReadBackBuffer(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    context->MakeCurrent();
    width = backWidth;
    height = backHeight;
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : backBuffer->Framebuffer());
    if (direct) glReadBuffer(GL_BACK);
    // Rows of width x 4 bytes are always a multiple of 4, so no padding is added between them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ClearErrors();
    // Row 0 is the top: the rows of the texture come out top to bottom as they
    // are; the window's come bottom first.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Only the window's rows need reversing. With a height of 3, row 0 swaps with row 2 and the
    // middle row stays.
    if (direct) {
        const size_t row = static_cast<size_t>(width) * 4;
        for (int32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                             pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                             pixels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    // On a GL error the buffer keeps its size, holding zeros or a partial read.
    return glGetError() == GL_NO_ERROR;
}

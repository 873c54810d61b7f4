#pragma once
// The 3D device on OpenGL 3.3 core (WebGL 2 in the browser). When the window shows the back buffer at
// its own size and frames need not be read back, the engine draws straight
// into the window and Present only swaps. Otherwise (scaled full screen,
// screenshots) it draws into an off-screen back buffer of exactly the size it
// asked for, which Present shows in the window, scaled to fit with its aspect
// kept.
//
// Row order: every texture and framebuffer holds row 0 = the top of the
// picture, as the engine's textures are written. Drawing into a framebuffer
// flips y in the vertex stage so that this holds for what is drawn too; the
// window (whose row 0 is at the bottom) is drawn into without the flip, and
// the presentation of the back buffer undoes it.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/GlApi.h"
#include "render/GraphicsDevice.h"

class vk_SdlWindow;
class vk_GlTexture;

// The GL context, shared by the device and everything made on it: textures
// and buffers may outlive the device and then have nothing left to free.
class vk_GlContext {
public:
    vk_GlContext(std::shared_ptr<vk_SdlWindow> window, SDL_GLContext context);
    ~vk_GlContext();
    vk_GlContext(const vk_GlContext&) = delete;
    vk_GlContext& operator=(const vk_GlContext&) = delete;

    // Makes the context current when another one is.
    void MakeCurrent() const;
    vk_SdlWindow& Window() const { return *window; }

    // Binds a texture to unit 0 unless it is bound already: changing the
    // binding is costly on some drivers (software rasterisers above all).
    void BindTexture(GLuint name);
    bool IsBound(GLuint name) const { return boundTexture == name; }
    // A texture that dies must no longer count as bound (GL reuses names).
    void Forget(GLuint name);

    // The render-target texture drawn into, or null: the back buffer. A
    // texture that dies while it is the target puts the back buffer back.
    vk_GlTexture* target = nullptr;

private:
    std::shared_ptr<vk_SdlWindow> window;
    SDL_GLContext context;
    GLuint boundTexture = 0;
};

class vk_GlTexture : public vk_DeviceTexture {
public:
    vk_GlTexture(std::weak_ptr<vk_GlContext> owner, int32_t width, int32_t height);
    ~vk_GlTexture() override;

    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    bool IsRenderTarget() const override { return framebuffer != 0; }
    bool Write(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) override;

    // False when GL could not make the texture (or its framebuffer).
    bool Make(bool renderTarget, std::string& error);
    bool BelongsTo(const vk_GlContext* context) const { return owner.lock().get() == context; }
    GLuint Name() const { return name; }
    GLuint Framebuffer() const { return framebuffer; }

private:
    std::weak_ptr<vk_GlContext> owner;
    int32_t width, height;
    GLuint name = 0;
    GLuint framebuffer = 0;  // render targets only
};

class vk_GlBuffer : public vk_DeviceBuffer {
public:
    // An index buffer is bound as one from the start: WebGL never lets a
    // buffer change between vertices and indices.
    vk_GlBuffer(std::weak_ptr<vk_GlContext> owner, vk_BufferKind kind, size_t bytes);
    ~vk_GlBuffer() override;

    size_t GetSize() const override { return size; }
    bool Write(const void* data, size_t bytes) override;

    bool Make();
    bool BelongsTo(const vk_GlContext* context) const { return owner.lock().get() == context; }
    GLuint Name() const { return name; }
    bool HoldsIndices() const { return target == GL_ELEMENT_ARRAY_BUFFER; }

private:
    std::weak_ptr<vk_GlContext> owner;
    GLenum target;
    size_t size;
    GLuint name = 0;
};

class vk_GlDevice : public vk_GraphicsDevice {
public:
    // Null with `error` set when the window has no OpenGL 3.3 core context.
    static std::unique_ptr<vk_GlDevice> Create(std::shared_ptr<vk_SdlWindow> window, const vk_WindowParams& params,
                                               std::string& error);
    ~vk_GlDevice() override;

    // OpenGL never loses its device.
    vk_DeviceState TestState() override { return vk_DeviceState::Usable; }
    bool Reset(const vk_WindowParams& params) override;
    void Present() override;
    int32_t GetBackBufferWidth() const override { return backWidth; }
    int32_t GetBackBufferHeight() const override { return backHeight; }
    int32_t GetMaxTextureSize() const override { return maxTextureSize; }

    void BeginScene() override {}
    void EndScene() override {}
    void Clear(float red, float green, float blue, float alpha) override;
    bool SetRenderTarget(vk_DeviceTexture* target) override;

    std::shared_ptr<vk_DeviceTexture> CreateTexture(int32_t width, int32_t height, vk_TextureUsage usage,
                                                    std::string& error) override;
    std::unique_ptr<vk_DeviceBuffer> CreateBuffer(vk_BufferKind kind, size_t bytes) override;
    void Draw(const vk_DrawCall& call) override;

    bool ReadBackBuffer(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) override;
    void SetReadable(bool flag) override;
    // Whether the frame in progress goes straight into the window.
    bool DrawsIntoWindow() const { return direct; }

private:
    explicit vk_GlDevice(std::shared_ptr<vk_GlContext> context);
    bool Init(const vk_WindowParams& params, std::string& error);
    bool MakeBackBuffer(int32_t width, int32_t height, std::string& error);
    GLuint TargetFramebuffer() const;
    void SetSwapInterval();
    // Decides, for the frame to come, whether it goes straight into the window.
    void ChooseTarget();

    std::shared_ptr<vk_GlContext> context;
    std::unique_ptr<vk_GlTexture> backBuffer;  // a render target of the back-buffer size
    int32_t backWidth = 0;
    int32_t backHeight = 0;
    int32_t maxTextureSize = 0;
    bool readable = true;
    bool direct = false;  // the main target is the window, not the back-buffer texture

    struct Program {
        GLuint name = 0;
        GLint transform = -1;
        GLint yScale = -1;
    };
    Program programs[2];  // [textured]
    GLuint vertexArray = 0;
    GLuint samplers[2][2] = {};  // [linear][wrap]
    GLuint presentBuffer = 0;    // the quad that shows the back buffer in the window
};

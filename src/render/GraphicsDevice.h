#pragma once
// What the engine requires of the platform's 3D API. The platform layer
// implements it on OpenGL; tests and benchmarks use vk_RecordingDevice.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "foundation/Matrix.h"

// The vertex submitted to the device: 24 bytes.
struct vk_DeviceVertex {
    float x, y, z;   // z is always 0
    uint32_t color;  // ARGB: alpha in the top byte
    float u, v;
};
static_assert(sizeof(vk_DeviceVertex) == 24);

// A texture of 32-bit pixels, memory order blue, green, red, alpha.
class vk_DeviceTexture {
public:
    virtual ~vk_DeviceTexture() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Render targets lose their contents on a device reset; managed textures keep them.
    virtual bool IsRenderTarget() const = 0;
    // Writes `height` rows of `width` pixels, `pitch` bytes apart, into the
    // top-left corner, top row first.
    virtual bool Write(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) = 0;
};

// A dynamic vertex or 16-bit index buffer of a fixed byte size.
class vk_DeviceBuffer {
public:
    virtual ~vk_DeviceBuffer() = default;
    virtual size_t GetSize() const = 0;
    // Replaces the first `bytes` bytes; false when they do not fit.
    virtual bool Write(const void* data, size_t bytes) = 0;
};

enum class vk_BufferKind { Vertex, Index };
enum class vk_TextureUsage { Managed, RenderTarget };
enum class vk_Primitive { Triangles, Lines };
enum class vk_TextureFilter { Point, Linear };
enum class vk_BlendFactor { Zero, One, SourceAlpha, OneMinusSourceAlpha, SourceColor, OneMinusSourceColor };

// The answer of the per-frame device test.
enum class vk_DeviceState { Usable, Lost, ResetReady };

// One submission with every state it is drawn with. The target's alpha is
// blended with one / one minus source alpha, except that factors one and zero
// (which replace what is below) mean no blending at all.
struct vk_DrawCall {
    vk_Primitive primitive = vk_Primitive::Triangles;
    const vk_DeviceBuffer* vertices = nullptr;
    uint32_t vertexCount = 0;
    const vk_DeviceBuffer* indices = nullptr;  // null: not indexed
    uint32_t indexCount = 0;
    vk_DeviceTexture* texture = nullptr;        // null: vertex colour only
    vk_TextureFilter filter = vk_TextureFilter::Linear;
    bool wrap = false;                          // wrap texture coordinates instead of clamping
    vk_BlendFactor sourceColor = vk_BlendFactor::SourceAlpha;
    vk_BlendFactor destinationColor = vk_BlendFactor::OneMinusSourceAlpha;
    vk_Matrix world;
    vk_Matrix projection;
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
};

class vk_GraphicsDevice {
public:
    virtual ~vk_GraphicsDevice() = default;

    virtual vk_DeviceState TestState() = 0;
    // A new back-buffer size or mode; textures made before stay usable, render
    // targets must be made again by their users.
    virtual bool Reset(const vk_WindowParams& params) = 0;
    virtual void Present() = 0;
    virtual int32_t GetBackBufferWidth() const = 0;
    virtual int32_t GetBackBufferHeight() const = 0;
    // The longest side a texture can have.
    virtual int32_t GetMaxTextureSize() const = 0;

    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Clears the current target.
    virtual void Clear(float red, float green, float blue, float alpha) = 0;
    // Draws into `target` (a render-target texture), or into the back buffer when null.
    virtual bool SetRenderTarget(vk_DeviceTexture* target) = 0;

    // Null with `error` set when the texture cannot be made.
    virtual std::shared_ptr<vk_DeviceTexture> CreateTexture(int32_t width, int32_t height, vk_TextureUsage usage,
                                                            std::string& error) = 0;
    virtual std::unique_ptr<vk_DeviceBuffer> CreateBuffer(vk_BufferKind kind, size_t bytes) = 0;
    virtual void Draw(const vk_DrawCall& call) = 0;

    // The back buffer as last presented: rows top to bottom, 4 bytes per pixel
    // in the order red, green, blue, alpha.
    virtual bool ReadBackBuffer(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) = 0;
    // While frames are readable (the default), ReadBackBuffer answers the last
    // presented frame. Otherwise a device may draw straight into the window
    // and ReadBackBuffer answers only what was drawn since the last present.
    virtual void SetReadable(bool readable) = 0;
};

// The device of the main window while it exists, or null.
vk_GraphicsDevice* GetGraphicsDevice();
void SetGraphicsDevice(vk_GraphicsDevice* device);

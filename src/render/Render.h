#pragma once
// The 2D renderer: textured, vertex-coloured triangles with a draw state, an
// axis-aligned clip stack, render to texture and the gamma overlay.
//
// Consecutive draws that share texture page, blend mode, texture wrapping and
// clip are sent to the device as one draw call, whatever their matrices: their
// vertices are put into canvas space on the CPU as they come. The pixels are
// those of one draw per object; a scene of sprites of one atlas is one call.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/GraphicsDevice.h"
#include "render/Texture.h"
#include "render/DrawState.h"

struct vk_Vertex {
    float x, y;  // object space
    float u, v;
    float red, green, blue, alpha;
};

class vk_VertexList {
public:
    vk_VertexList() { vertices.reserve(10); }

    // Alpha is clamped to [0, 1]; u or v above 1 makes the list wrap.
    void AddVertex(float x, float y, float u, float v, float red, float green, float blue, float alpha);
    void Append(const vk_VertexList& other);
    void Clear() {
        vertices.clear();
        wrap = false;
    }
    uint32_t Count() const { return static_cast<uint32_t>(vertices.size()); }

    std::vector<vk_Vertex> vertices;
    bool wrap = false;
};

class vk_IndexList {
public:
    void AddIndex(uint16_t index) { indices.push_back(index); }
    void Append(const vk_IndexList& other) { indices.insert(indices.end(), other.indices.begin(), other.indices.end()); }
    // Appends with `offset` added to every index (16-bit arithmetic).
    void AppendOffset(const vk_IndexList& other, uint16_t offset);
    void Clear() { indices.clear(); }
    uint32_t Count() const { return static_cast<uint32_t>(indices.size()); }

    std::vector<uint16_t> indices;
};

using vk_TextureRef = std::shared_ptr<vk_Texture>;

class vk_Render {
public:
    virtual ~vk_Render() = default;

    virtual void Init(float targetWidth, float targetHeight);
    virtual void Release();
    virtual void BeginFrame() {}
    virtual void EndFrame();
    virtual void BeginDraw();
    virtual void EndDraw();
    virtual void BeginRenderToTexture(int32_t, int32_t) {}
    virtual vk_TextureRef EndRenderToTexture();
    virtual void DrawVertices(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_DrawState& state);
    virtual void DrawIndexed(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_IndexList& indices,
                             const vk_DrawState& state);
    virtual void DrawTexture(const vk_TextureRef& texture, const vk_DrawState& state);
    virtual void DrawLine(float, float, float, float, float, float, float, float, float, const vk_DrawState&) {}
    virtual bool PushClip(float x, float y, float w, float h);
    virtual void PopClip();
    virtual vk_Rect GetClip() const { return currentClip; }
    virtual vk_TextureRef MakeBlurredTexture(const vk_TextureRef&, int32_t, int32_t, float) { return {}; }
    // Sends one draw to the device as it is, with the state's matrix.
    virtual void DrawBatch(const vk_TextureRef&, const vk_VertexList&, const vk_IndexList*, const vk_DrawState&) {}

    // The "batch" property of objects: everything is batched already, so the
    // flag only records that a subtree asked for it.
    void SetBatching(bool flag) { batching = flag; }
    void EndBatch() { batching = false; }
    bool IsBatching() const { return batching; }
    // Sends the draws collected so far (the device sees them as one call).
    void FlushBatch();
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }

protected:
    // The rectangle drawing may cover when no clip is pushed.
    vk_Rect FullTarget() const;
    // Recomputes the current clip from the stack; flushes first when the clip changes.
    void UpdateClip();
    // How a batch may be drawn, beyond its state.
    struct BatchTraits {
        bool wrap = false;          // texture coordinates wrap instead of clamping
        bool opaque = false;        // every sample covers what is below: no blending needed
        bool texelCentres = false;  // every pixel centre samples a texel centre: filtering changes nothing
    };
    // Adds a draw to the pending batch (flushing first when it cannot join),
    // its vertices put into canvas space. `texelCentres` when the draw maps
    // pixels one to one onto whole texels.
    void AddToBatch(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_IndexList* indices,
                    const vk_DrawState& state, bool texelCentres = false);
    // Sends a batch of canvas-space device vertices, drawn with `state` (its
    // matrix is the identity).
    virtual void DrawDeviceBatch(const vk_TextureRef&, const std::vector<vk_DeviceVertex>&, const vk_IndexList&,
                                 const vk_DrawState&, const BatchTraits&) {}
    bool CanSubmit() const { return inFrame || renderingToTexture; }

    float width = 0.0f;
    float height = 0.0f;
    std::vector<vk_Rect> clipStack;
    vk_Rect currentClip;
    bool batching = false;
    bool inFrame = false;
    bool renderingToTexture = false;
    vk_TextureRef renderTarget;
    vk_TextureRef pendingTexture;
    const vk_DeviceTexture* pendingPage = nullptr;
    vk_DrawState pendingState;
    BatchTraits pendingTraits;
    std::vector<vk_DeviceVertex> pendingVertices;
    vk_IndexList pendingIndices;
    std::unique_ptr<vk_VertexList> scratch;
    vk_IndexList quadIndices;  // the two triangles of a quad of four vertices
};

// The renderer on a 3D device.
class vk_Render_Impl : public vk_Render {
public:
    // `gamma` is asked at the end of every frame (the engine's gamma setting).
    vk_Render_Impl(vk_GraphicsDevice& graphicsDevice, std::function<float()> gamma);
    ~vk_Render_Impl() override;

    void Init(float targetWidth, float targetHeight) override;
    void Release() override;
    void BeginFrame() override;
    void EndFrame() override;
    void BeginRenderToTexture(int32_t targetWidth, int32_t targetHeight) override;
    vk_TextureRef EndRenderToTexture() override;
    void DrawLine(float x0, float y0, float z0, float x1, float y1, float z1, float red, float green, float blue,
                  const vk_DrawState& state) override;
    vk_TextureRef MakeBlurredTexture(const vk_TextureRef& source, int32_t targetWidth, int32_t targetHeight,
                                     float radius) override;
    void DrawBatch(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_IndexList* indices,
                   const vk_DrawState& state) override;

    // Drawn last in every frame, over the gamma overlay (the game cursor).
    void SetOverlay(std::function<void(vk_Render&)> drawOverlay) { overlay = std::move(drawOverlay); }

    size_t GetVertexBufferSize() const { return vertexBufferSize; }
    size_t GetIndexBufferSize() const { return indexBufferSize; }

protected:
    void DrawDeviceBatch(const vk_TextureRef& texture, const std::vector<vk_DeviceVertex>& vertices,
                         const vk_IndexList& indices, const vk_DrawState& state, const BatchTraits& traits) override;

private:
    // One draw call of device vertices, with the state's matrix.
    void Submit(const vk_TextureRef& texture, const std::vector<vk_DeviceVertex>& vertices,
                const vk_IndexList* indices, const vk_DrawState& state, const BatchTraits& traits);
    // A buffer of at least `bytes`, made or grown when needed; false when it cannot be made.
    bool EnsureBuffer(std::unique_ptr<vk_DeviceBuffer>& buffer, size_t& size, vk_BufferKind kind, size_t bytes);
    // Uploads the vertices, growing the buffer when needed; false when it cannot be made.
    bool UploadVertices(const std::vector<vk_DeviceVertex>& vertices);
    bool UploadIndices(const vk_IndexList& indices);
    void ApplyClip(vk_DrawCall& call) const;
    void DrawGammaOverlay();

    vk_GraphicsDevice& device;
    std::function<float()> gammaSource;
    std::function<void(vk_Render&)> overlay;
    std::unique_ptr<vk_DeviceBuffer> vertexBuffer;
    size_t vertexBufferSize = 96;  // four vertices; grows, never shrinks
    std::unique_ptr<vk_DeviceBuffer> indexBuffer;
    size_t indexBufferSize = 8;
    std::vector<vk_DeviceVertex> converted;
    vk_TextureRef white;
    vk_TextureRef black;
};

// A vertex colour as the device takes it: each component x 255, truncated,
// low 8 bits; alpha in the top byte.
uint32_t vk_PackColor(float red, float green, float blue, float alpha);

// Source and destination colour factors of a blend mode.
void vk_BlendFactors(vk_BlendMode blendMode, vk_BlendFactor& source, vk_BlendFactor& destination);

// The projection that maps the rectangle onto the whole viewport, y downwards.
vk_Matrix vk_ClipProjection(float x, float y, float w, float h);

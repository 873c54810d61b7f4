/*
 * Implements the 2D renderer's vertex and index lists, colour packing, blend factors and clip
 * projection, and the batching renderer built on them. Each draw goes through AddToBatch, which
 * moves its vertices into canvas space on the CPU and appends them to one pending batch for as
 * long as texture page, blend mode and wrapping match. FlushBatch hands that batch to
 * DrawDeviceBatch, which vk_Render_Impl turns into one device draw call through Submit: upload
 * into growable buffers, viewport and projection from the current clip, filter and blend factors.
 * Any clip change flushes first, and nothing is sent unless a draw (BeginDraw to EndDraw) or a
 * render to texture is open.
 */
#include "render/Render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/GeneratedTexture.h"

// ---- lists ------------------------------------------------------------------

void vk_VertexList::AddVertex(float x, float y, float u, float v, float red, float green, float blue, float alpha) {
    vertices.push_back({x, y, u, v, red, green, blue, std::clamp(alpha, 0.0f, 1.0f)});
    // Only values above 1 set the flag, and nothing clears it except Clear, so a list wraps once
    // any vertex has asked for it.
    if (u > 1.0f || v > 1.0f) wrap = true;
}

void vk_VertexList::Append(const vk_VertexList& other) {
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    // A wrapping list stays wrapping after a non-wrapping one is appended.
    if (other.wrap) wrap = true;
}

void vk_IndexList::AppendOffset(const vk_IndexList& other, uint16_t offset) {
    indices.reserve(indices.size() + other.indices.size());
    for (uint16_t index : other.indices) indices.push_back(static_cast<uint16_t>(index + offset));
}

// ---- helpers ----------------------------------------------------------------

namespace {

uint32_t ColorByte(float component) {
    // Truncation toward zero within 0 to 255: a colour of 2 (or 255 from an
    // author thinking in bytes) is full, an ease overshoot below 0 is none.
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    // For example 0.5 gives 127.5, which truncates to 127.
    return static_cast<uint32_t>(scaled);
}

vk_Rect Intersect(const vk_Rect& a, float x, float y, float w, float h) {
    vk_Rect r;
    r.x = std::max(a.x, x);
    r.y = std::max(a.y, y);
    // Width and height are clamped to zero when the rectangles do not overlap. For example a = {0,
    // 0, 100, 100} with x 80, w 40 gives x 80 and w min(100, 120) - 80 = 20.
    r.w = std::max(0.0f, std::min(a.x + a.w, x + w) - r.x);
    r.h = std::max(0.0f, std::min(a.y + a.h, y + h) - r.y);
    return r;
}

// Exact float comparison: any difference counts as a clip change and costs a flush.
bool SameRect(const vk_Rect& a, const vk_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// True when a quad's pixel centres all sample texel centres: the matrix moves
// and perhaps mirrors but neither scales, turns nor skews, the quad's corner
// lands on a pixel corner, and its texture rectangle starts on a texel corner
// with as many texels as the quad has pixels. A thousandth of a pixel off
// changes no 8-bit colour.
bool MapsPixelsOntoTexels(const vk_Matrix& matrix, float x0, float y0, const vk_Rect& rect, const vk_Rect& uv,
                          const vk_DeviceTexture& page) {
    constexpr float tolerance = 1.0f / 1024.0f;
    const auto whole = [](float value) { return std::fabs(value - std::round(value)) <= tolerance; };
    const auto& m = matrix.m;
    // The diagonal must be +1 or -1 and the off-diagonal zero. Anything else scales, turns or
    // skews.
    if (m[0][1] != 0.0f || m[1][0] != 0.0f || std::fabs(std::fabs(m[0][0]) - 1.0f) > 1e-6f ||
        std::fabs(std::fabs(m[1][1]) - 1.0f) > 1e-6f)
        return false;
    const float pageWidth = static_cast<float>(page.GetWidth()), pageHeight = static_cast<float>(page.GetHeight());
    // The corner is tested where the matrix puts it. For a 32-pixel-wide quad on a 256-texel page,
    // uv.w must be 0.125 and uv.x * 256 a whole number.
    return rect.w > 0.0f && rect.h > 0.0f && whole(x0 * m[0][0] + m[3][0]) && whole(y0 * m[1][1] + m[3][1]) &&
           std::fabs(uv.w * pageWidth - rect.w) <= tolerance && std::fabs(uv.h * pageHeight - rect.h) <= tolerance &&
           whole(uv.x * pageWidth) && whole(uv.y * pageHeight);
}

}  // namespace

uint32_t vk_PackColor(float red, float green, float blue, float alpha) {
    // Bytes in alpha, red, green, blue order. For example (1, 0.5, 0, 1) packs to 0xFF7F0000.
    return (ColorByte(alpha) << 24) | (ColorByte(red) << 16) | (ColorByte(green) << 8) | ColorByte(blue);
}

void vk_BlendFactors(vk_BlendMode blendMode, vk_BlendFactor& source, vk_BlendFactor& destination) {
    switch (blendMode) {
        case vk_BlendMode::Additive:
            source = vk_BlendFactor::SourceAlpha;
            destination = vk_BlendFactor::One;
            break;
        case vk_BlendMode::Darken:
            source = vk_BlendFactor::Zero;
            destination = vk_BlendFactor::OneMinusSourceColor;
            break;
        case vk_BlendMode::Multiply:
            source = vk_BlendFactor::Zero;
            destination = vk_BlendFactor::SourceColor;
            break;
        // Alpha and any mode not listed above use ordinary alpha blending.
        default:
            source = vk_BlendFactor::SourceAlpha;
            destination = vk_BlendFactor::OneMinusSourceAlpha;
            break;
    }
}

vk_Matrix vk_ClipProjection(float x, float y, float w, float h) {
    // Orthographic: x..x+w onto -1..+1, y..y+h onto +1..-1, depth 0..1.
    vk_Matrix p;
    const float left = x, right = x + w, top = y, bottom = y + h;
    // For x 0 and w 800: m[0][0] is 1/400 and m[3][0] is -1, so x 0 maps to -1 and x 800 to +1.
    p.m[0][0] = 2.0f / (right - left);
    p.m[1][1] = 2.0f / (top - bottom);
    p.m[2][2] = 1.0f;
    p.m[3][0] = (left + right) / (left - right);
    // For y 0 and h 600: m[1][1] is -1/300 and m[3][1] is 1, so y 0 maps to +1 and y 600 to -1.
    p.m[3][1] = (top + bottom) / (bottom - top);
    p.m[3][2] = 0.0f;
    return p;
}

// ---- vk_Render ----------------------------------------------------------------

void vk_Render::Init(float targetWidth, float targetHeight) {
    width = targetWidth;
    height = targetHeight;
    scratch = std::make_unique<vk_VertexList>();
    quadIndices.Clear();
    // Triangles 0-1-2 and 3-2-1 share the 1-2 diagonal. They match the order DrawTexture adds
    // corners in: top-left, top-right, bottom-left, bottom-right.
    for (uint16_t index : {0, 1, 2, 3, 2, 1}) quadIndices.AddIndex(index);
    batching = false;
    inFrame = false;
    renderingToTexture = false;
    clipStack.clear();
    currentClip = FullTarget();
}

// Without scratch, DrawTexture draws nothing until Init runs again.
void vk_Render::Release() { scratch.reset(); }

void vk_Render::EndFrame() {
    // Clips left pushed at the end of a frame do not carry into the next one.
    clipStack.clear();
    currentClip = FullTarget();
}

void vk_Render::BeginDraw() { inFrame = true; }

void vk_Render::EndDraw() {
    // Must run before inFrame is cleared, because Submit refuses to draw once CanSubmit is false.
    FlushBatch();
    batching = false;
    inFrame = false;
}

vk_TextureRef vk_Render::EndRenderToTexture() {
    vk_TextureRef texture = std::move(renderTarget);
    // Leaves renderTarget empty after the move, so FullTarget falls back to the screen size.
    renderTarget.reset();
    return texture;
}

vk_Rect vk_Render::FullTarget() const {
    // While rendering to a texture, clips are limited to the texture's size, not the screen's.
    if (renderingToTexture && renderTarget) return {0.0f, 0.0f, renderTarget->width, renderTarget->height};
    return {0.0f, 0.0f, width, height};
}

void vk_Render::UpdateClip() {
    vk_Rect clip = FullTarget();
    // The current clip cannot be un-intersected, so a pop or a target change rebuilds it from the
    // full target and every rectangle still stacked.
    for (const vk_Rect& r : clipStack) clip = Intersect(clip, r.x, r.y, r.w, r.h);
    if (!SameRect(clip, currentClip)) FlushBatch();
    currentClip = clip;
}

bool vk_Render::PushClip(float x, float y, float w, float h) {
    // A zero-sized clip is refused and nothing is pushed, so a caller should pop only after a true
    // result.
    if (w == 0.0f || h == 0.0f) return false;
    const vk_Rect clip = Intersect(currentClip, x, y, w, h);
    // The pending vertices must be drawn under the clip they were added with, since ApplyClip
    // reads currentClip only when the batch is sent.
    if (!SameRect(clip, currentClip)) FlushBatch();
    currentClip = clip;
    // The rectangle is stored as given, not intersected, so UpdateClip can apply it again against
    // a different full target.
    clipStack.push_back({x, y, w, h});
    return true;
}

void vk_Render::PopClip() {
    // A pop with nothing pushed is ignored.
    if (clipStack.empty()) return;
    clipStack.pop_back();
    UpdateClip();
}

void vk_Render::AddToBatch(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_IndexList* indices,
                           const vk_DrawState& state, bool texelCentres) {
    if (!CanSubmit() || !texture) return;
    const vk_DeviceTexture* page = texture->GetDeviceTexture(state.frame);
    const size_t count = vertices.vertices.size();
    if (!page || count == 0) return;
    constexpr size_t indexLimit = 65536;  // indices are 16-bit
    // More than 65536 vertices cannot be addressed by 16-bit indices in any batch. DrawBatch sends
    // them untransformed with the state's matrix.
    if (count > indexLimit) {
        // Too many for one batch: drawn on its own, as it is.
        FlushBatch();
        DrawBatch(texture, vertices, indices, state);
        return;
    }
    // The matrix is not compared: every draw's vertices are transformed before joining, so draws
    // under different matrices still share one call.
    const bool joins = page == pendingPage && state.blendMode == pendingState.blendMode &&
                       vertices.wrap == pendingTraits.wrap && pendingVertices.size() + count <= indexLimit;
    if (!joins) {
        FlushBatch();
        pendingTexture = texture;
        pendingPage = page;
        pendingState = state;
        // Identity, because Submit uses the state's matrix as the world transform and these
        // vertices are already in canvas space.
        pendingState.matrix = vk_Matrix();
        // opaque and texelCentres start true and are ANDed down by each draw that joins, so one
        // non-qualifying draw clears them for the whole batch.
        pendingTraits = {vertices.wrap, true, true};
    }
    pendingTraits.texelCentres = pendingTraits.texelCentres && texelCentres;
    // An opaque picture drawn at full alpha with alpha blending covers what is
    // below exactly as it would blended: the batch may skip blending.
    vk_BlendFactor source{}, destination{};
    vk_BlendFactors(state.blendMode, source, destination);
    // Only alpha blending qualifies: additive, darken and multiply change what is below even when
    // the source is opaque.
    bool opaque = pendingTraits.opaque && texture->IsOpaque() && destination == vk_BlendFactor::OneMinusSourceAlpha;
    // AddVertex clamps alpha to 1, so this asks for every vertex to be exactly fully opaque.
    for (size_t i = 0; opaque && i < count; ++i) opaque = vertices.vertices[i].alpha >= 1.0f;
    pendingTraits.opaque = opaque;
    // The joins check keeps pendingVertices.size() + count at or below 65536, and a flush empties
    // the list, so base fits in 16 bits.
    const auto base = static_cast<uint16_t>(pendingVertices.size());
    const auto& m = state.matrix.m;
    // Row-vector transform: x' = x*m00 + y*m10 + m30 and y' = x*m01 + y*m11 + m31, at depth 0 with
    // the colour packed once here.
    for (const vk_Vertex& v : vertices.vertices)
        pendingVertices.push_back({v.x * m[0][0] + v.y * m[1][0] + m[3][0], v.x * m[0][1] + v.y * m[1][1] + m[3][1],
                                   0.0f, vk_PackColor(v.red, v.green, v.blue, v.alpha), v.u, v.v});
    if (indices) {
        pendingIndices.AppendOffset(*indices, base);
    } else {
        // Without an index list the vertices are taken in order. For example base 4 with count 6
        // adds indices 4 to 9.
        for (size_t i = 0; i < count; ++i) pendingIndices.AddIndex(static_cast<uint16_t>(base + i));
    }
}

void vk_Render::FlushBatch() {
    // The pending state is cleared even when nothing is drawn, which drops the reference to the
    // pending texture.
    if (pendingPage && !pendingVertices.empty())
        DrawDeviceBatch(pendingTexture, pendingVertices, pendingIndices, pendingState, pendingTraits);
    pendingTexture.reset();
    pendingPage = nullptr;
    pendingVertices.clear();
    pendingIndices.Clear();
}

void vk_Render::DrawVertices(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_DrawState& state) {
    AddToBatch(texture, vertices, nullptr, state);
}

void vk_Render::DrawIndexed(const vk_TextureRef& texture, const vk_VertexList& vertices, const vk_IndexList& indices,
                            const vk_DrawState& state) {
    AddToBatch(texture, vertices, &indices, state);
}

void vk_Render::DrawTexture(const vk_TextureRef& texture, const vk_DrawState& state) {
    // Alpha at or below 0, and NaN, draws nothing.
    if (!(state.alpha > 0.0f) || !texture || !texture->GetDeviceTexture(state.frame) || !scratch) return;
    const vk_Rect rect = texture->GetFrameRect(state);
    const vk_Rect uv = texture->GetUV(state);
    // The frame rectangle moved by the state's offset, still in object space: AddToBatch applies
    // the matrix.
    const float x0 = rect.x + state.offsetX, y0 = rect.y + state.offsetY;
    const float x1 = x0 + rect.w, y1 = y0 + rect.h;
    const float uMax = uv.x + uv.w, vMax = uv.y + uv.h;
    vk_VertexList& quad = *scratch;
    quad.Clear();
    const float r = state.red, g = state.green, b = state.blue, a = state.alpha;
    quad.AddVertex(x0, y0, uv.x, uv.y, r, g, b, a);
    quad.AddVertex(x1, y0, uMax, uv.y, r, g, b, a);
    quad.AddVertex(x0, y1, uv.x, vMax, r, g, b, a);
    quad.AddVertex(x1, y1, uMax, vMax, r, g, b, a);
    // The pixel test uses the untransformed corner and the state's matrix, the same inputs
    // AddToBatch transforms with.
    AddToBatch(texture, quad, &quadIndices, state,
               MapsPixelsOntoTexels(state.matrix, x0, y0, rect, uv, *texture->GetDeviceTexture(state.frame)));
}

// ---- vk_Render_Impl -------------------------------------------------------------

vk_Render_Impl::vk_Render_Impl(vk_GraphicsDevice& graphicsDevice, std::function<float()> gamma)
    : device(graphicsDevice), gammaSource(std::move(gamma)) {}

vk_Render_Impl::~vk_Render_Impl() { Release(); }

void vk_Render_Impl::Init(float targetWidth, float targetHeight) {
    vk_Render::Init(targetWidth, targetHeight);
    // The buffers are made at the sizes held now, so a renderer Init'ed again after growth starts
    // with the grown sizes.
    vertexBuffer = device.CreateBuffer(vk_BufferKind::Vertex, vertexBufferSize);
    indexBuffer = device.CreateBuffer(vk_BufferKind::Index, indexBufferSize);
    // Without both buffers, no overlay texture is made and Submit will try to make the buffers
    // again.
    if (!vertexBuffer || !indexBuffer) return;
    // The overlay textures are made once and kept across resets (they are managed).
    if (!white) {
        auto texture = std::make_shared<vk_GeneratedTexture>();
        const vk_Color opaqueWhite{1.0f, 1.0f, 1.0f};
        // The texture is kept only if filling succeeded, so a failed one is tried again at the
        // next Init.
        if (texture->CreateFilled(4, 4, &opaqueWhite)) white = texture;
    }
    if (!black) {
        auto texture = std::make_shared<vk_GeneratedTexture>();
        const vk_Color opaqueBlack{0.0f, 0.0f, 0.0f};
        if (texture->CreateFilled(4, 4, &opaqueBlack)) black = texture;
    }
}

void vk_Render_Impl::Release() {
    vertexBuffer.reset();
    indexBuffer.reset();
    vk_Render::Release();
}

void vk_Render_Impl::BeginFrame() {
    // The clip stack is not cleared here: EndFrame clears it.
    currentClip = FullTarget();
    device.SetRenderTarget(nullptr);
    device.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    device.BeginScene();
}

void vk_Render_Impl::EndFrame() {
    // Gamma overlay first and the overlay callback after it, so the callback draws on top of the
    // gamma tint.
    DrawGammaOverlay();
    if (overlay) {
        BeginDraw();
        overlay(*this);
        EndDraw();
    }
    vk_Render::EndFrame();
    // The clip is reset before EndScene, so the next BeginFrame starts from the full target.
    device.EndScene();
}

void vk_Render_Impl::DrawGammaOverlay() {
    const float gamma = gammaSource ? gammaSource() : 1.0f;
    // Gamma 1 draws nothing.
    if (gamma == 1.0f) return;
    vk_DrawState state;
    vk_TextureRef texture;
    if (gamma > 1.0f) {
        texture = white;
        state.blendMode = vk_BlendMode::Additive;
        // For example gamma 1.5 adds white at alpha 0.5 * 0.3 = 0.15. Gamma 0.7 lays black at
        // alpha 0.3.
        state.alpha = (gamma - 1.0f) * 0.15f * 2.0f;
    } else {
        texture = black;
        state.blendMode = vk_BlendMode::Alpha;
        state.alpha = 1.0f - gamma;
    }
    // The 4 x 4 texture scaled and moved to cover the back buffer exactly.
    state.matrix = vk_Matrix::Scaling(width * 0.25f, height * 0.25f) * vk_Matrix::Translation(width * 0.5f, height * 0.5f);
    // Its own BeginDraw and EndDraw flush the overlay at once and close the draw again.
    BeginDraw();
    DrawTexture(texture, state);
    EndDraw();
}

void vk_Render_Impl::BeginRenderToTexture(int32_t targetWidth, int32_t targetHeight) {
    FlushBatch();  // what is pending belongs to the target drawn so far
    auto target = std::make_shared<vk_RenderTargetTexture_Impl>();
    // On either failure, renderingToTexture stays false and renderTarget is untouched. Callers
    // check renderingToTexture, as MakeBlurredTexture does.
    if (!target->CreateTarget(targetWidth, targetHeight)) return;
    if (!device.SetRenderTarget(target->GetDeviceTexture(0))) return;
    renderTarget = target;
    device.BeginScene();
    // Cleared to transparent, so pixels nothing covers keep alpha 0.
    device.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    renderingToTexture = true;
    // From here the clip is the target's size intersected with the clips still stacked.
    UpdateClip();
}

vk_TextureRef vk_Render_Impl::EndRenderToTexture() {
    // Flushed while the texture is still the device target, so its pending draws land in it.
    FlushBatch();
    batching = false;
    const bool wasRendering = renderingToTexture;
    renderingToTexture = false;
    // Device calls are made only when a render to texture was open.
    if (wasRendering) {
        device.EndScene();
        device.SetRenderTarget(nullptr);
    }
    vk_TextureRef texture = vk_Render::EndRenderToTexture();
    // Clips go back to the screen size.
    UpdateClip();
    return texture;
}

vk_TextureRef vk_Render_Impl::MakeBlurredTexture(const vk_TextureRef& source, int32_t targetWidth,
                                                 int32_t targetHeight, float radius) {
    if (!source || !source->GetDeviceTexture(0)) return {};
    // A size of 0 means the source's own size.
    int32_t w = targetWidth != 0 ? targetWidth : static_cast<int32_t>(source->width);
    const int32_t h = targetHeight != 0 ? targetHeight : static_cast<int32_t>(source->height);
    // For example 101 becomes 102, and 100 stays 100.
    w += w & 1;  // rounded up to an even number
    const float halfW = static_cast<float>(w) * 0.5f, halfH = static_cast<float>(h) * 0.5f;

    // Pass 1: the source centred and scaled to fill the target. Without a
    // target the copies would land on the screen: give up instead.
    BeginRenderToTexture(w, h);
    if (!renderingToTexture) return {};
    vk_DrawState fill;
    // Scaled by target size over source size on each axis, then moved to the target's centre.
    fill.matrix = vk_Matrix::Scaling(static_cast<float>(w) / source->width, static_cast<float>(h) / source->height) *
                  vk_Matrix::Translation(halfW, halfH);
    DrawTexture(source, fill);
    const vk_TextureRef first = EndRenderToTexture();
    // Only a target that was begun is returned here.
    if (!first) return {};

    // Pass 2: nine copies around the centre.
    struct Copy {
        float dx, dy, alpha;
    };
    const float r = radius;
    // The centre at full alpha, four diagonal copies at 0.2 and four axis copies at 0.1, each
    // moved by the radius.
    const Copy copies[] = {{0, 0, 1.0f},    {-r, -r, 0.2f}, {r, -r, 0.2f}, {-r, r, 0.2f}, {r, r, 0.2f},
                           {-r, 0, 0.1f},   {r, 0, 0.1f},   {0, -r, 0.1f}, {0, r, 0.1f}};
    BeginRenderToTexture(w, h);
    // If the second target cannot be made, the first pass's texture is dropped and nothing is
    // returned.
    if (!renderingToTexture) return {};
    for (const Copy& copy : copies) {
        vk_DrawState state;
        state.alpha = copy.alpha;
        state.matrix = vk_Matrix::Translation(halfW + copy.dx, halfH + copy.dy);
        DrawTexture(first, state);
    }
    return EndRenderToTexture();
}

bool vk_Render_Impl::EnsureBuffer(std::unique_ptr<vk_DeviceBuffer>& buffer, size_t& size, vk_BufferKind kind,
                                  size_t bytes) {
    // Grown only: a request smaller than the current size reuses the buffer.
    if (buffer && bytes <= size) return true;
    // Grown to at least double; a buffer that could not be made is asked for
    // again at the same size, not at ever larger ones.
    const size_t wanted = bytes > size ? std::max(bytes, size * 2) : size;
    // The old buffer is released before the new one is made, so both are never held at once.
    buffer.reset();
    buffer = device.CreateBuffer(kind, wanted);
    // On failure the buffer stays null and size is unchanged.
    if (!buffer) return false;
    size = wanted;
    return true;
}

bool vk_Render_Impl::UploadVertices(const std::vector<vk_DeviceVertex>& vertices) {
    const size_t bytes = vertices.size() * sizeof(vk_DeviceVertex);
    if (!EnsureBuffer(vertexBuffer, vertexBufferSize, vk_BufferKind::Vertex, bytes)) return false;
    return vertexBuffer->Write(vertices.data(), bytes);
}

bool vk_Render_Impl::UploadIndices(const vk_IndexList& indices) {
    const size_t bytes = indices.indices.size() * sizeof(uint16_t);
    if (!EnsureBuffer(indexBuffer, indexBufferSize, vk_BufferKind::Index, bytes)) return false;
    return indexBuffer->Write(indices.indices.data(), bytes);
}

void vk_Render_Impl::ApplyClip(vk_DrawCall& call) const {
    // Floored on all four values. For example {10.6, 5.2, 99.9, 50.5} gives viewport 10, 5, 99,
    // 50, with the projection built on the same floored rectangle.
    const float x = std::floor(currentClip.x), y = std::floor(currentClip.y);
    const float w = std::floor(currentClip.w), h = std::floor(currentClip.h);
    call.projection = vk_ClipProjection(x, y, w, h);
    call.viewportX = static_cast<int32_t>(x);
    call.viewportY = static_cast<int32_t>(y);
    call.viewportWidth = static_cast<int32_t>(w);
    call.viewportHeight = static_cast<int32_t>(h);
}

void vk_Render_Impl::DrawBatch(const vk_TextureRef& texture, const vk_VertexList& vertices,
                               const vk_IndexList* indices, const vk_DrawState& state) {
    if (!CanSubmit() || !texture || vertices.Count() == 0) return;
    // The converted member is reused between calls, so its storage is kept.
    converted.resize(vertices.Count());
    for (size_t i = 0; i < vertices.vertices.size(); ++i) {
        const vk_Vertex& v = vertices.vertices[i];
        // No transform here: the state's matrix goes to the device as the world transform.
        converted[i] = {v.x, v.y, 0.0f, vk_PackColor(v.red, v.green, v.blue, v.alpha), v.u, v.v};
    }
    // Only wrap is set. opaque and texelCentres stay false, so the draw is blended and linearly
    // filtered.
    BatchTraits traits;
    traits.wrap = vertices.wrap;
    Submit(texture, converted, indices, state, traits);
}

void vk_Render_Impl::DrawDeviceBatch(const vk_TextureRef& texture, const std::vector<vk_DeviceVertex>& vertices,
                                     const vk_IndexList& indices, const vk_DrawState& state,
                                     const BatchTraits& traits) {
    Submit(texture, vertices, &indices, state, traits);
}

void vk_Render_Impl::Submit(const vk_TextureRef& texture, const std::vector<vk_DeviceVertex>& vertices,
                            const vk_IndexList* indices, const vk_DrawState& state, const BatchTraits& traits) {
    if (!CanSubmit() || !texture || vertices.empty()) return;
    vk_DeviceTexture* page = texture->GetDeviceTexture(state.frame);
    // A failed upload drops the draw with no error.
    if (!page || !UploadVertices(vertices)) return;

    vk_DrawCall call;
    call.primitive = vk_Primitive::Triangles;
    call.vertices = vertexBuffer.get();
    call.vertexCount = static_cast<uint32_t>(vertices.size());
    // An empty or missing index list gives a non-indexed draw of vertexCount vertices.
    if (indices && indices->Count() > 0) {
        if (!UploadIndices(*indices)) return;
        call.indices = indexBuffer.get();
        call.indexCount = indices->Count();
    }
    ApplyClip(call);
    // Where every pixel centre samples a texel centre, linear filtering gives
    // the texel itself: point sampling gives the same pixels for less work.
    call.filter = traits.texelCentres ? vk_TextureFilter::Point : vk_TextureFilter::Linear;
    call.wrap = traits.wrap;
    call.texture = page;
    vk_BlendFactors(state.blendMode, call.sourceColor, call.destinationColor);
    // Opaque batches replace the blend factors with One and Zero, which writes the source
    // unblended.
    if (traits.opaque) {
        call.sourceColor = vk_BlendFactor::One;
        call.destinationColor = vk_BlendFactor::Zero;
    }
    // OpenGL samples pixel centres at half-integers already: a quad at whole
    // coordinates covers whole pixels without shifting the world transform.
    call.world = state.matrix;
    device.Draw(call);
}

void vk_Render_Impl::DrawLine(float x0, float y0, float z0, float x1, float y1, float z1, float red, float green,
                              float blue, const vk_DrawState& state) {
    // Flushed first, so the line stays in draw order after the sprites queued before it.
    FlushBatch();
    if (!CanSubmit()) return;
    vk_VertexList line;
    // The u and v are unused: no texture is set on the call. Alpha is clamped by AddVertex.
    line.AddVertex(x0, y0, 0.0f, 0.0f, red, green, blue, state.alpha);
    line.AddVertex(x1, y1, 0.0f, 0.0f, red, green, blue, state.alpha);
    (void)z0;  // the 2D pipeline draws everything at depth 0
    (void)z1;
    converted.clear();
    for (const vk_Vertex& v : line.vertices)
        converted.push_back({v.x, v.y, 0.0f, vk_PackColor(v.red, v.green, v.blue, v.alpha), v.u, v.v});
    if (!UploadVertices(converted)) return;
    vk_DrawCall call;
    call.primitive = vk_Primitive::Lines;
    call.vertices = vertexBuffer.get();
    call.vertexCount = 2;
    // Lines are clipped the same way as batches, from the current clip.
    ApplyClip(call);
    call.filter = vk_TextureFilter::Point;
    vk_BlendFactors(state.blendMode, call.sourceColor, call.destinationColor);
    call.world = state.matrix;
    device.Draw(call);
}

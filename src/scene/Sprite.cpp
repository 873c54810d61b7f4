/*
 * Sprites add one property, "frame", after the base object's properties, in the same order for
 * reading, writing and describing. The texture comes from the resource cache in Start and is
 * dropped in Stop. Drawing, the draw rectangle, hit testing and the fitted input rectangle all
 * depend on whether a texture is held. The started flag makes repeated Start or Stop calls do
 * nothing.
 */
#include "scene/Sprite.h"

#include "render/Render.h"
#include "render/ResourceCache.h"

// Built once on the first call and shared by all sprites. "frame" goes through SetFrame, so
// setting it from a table also refits the input rectangle.
const vk_PropertyTable<vk_Sprite>& vk_Sprite::Properties() {
    using Table = vk_PropertyTable<vk_Sprite>;
    static const Table table{
        Table::Accessor<int32_t>(
            "frame", [](const vk_Sprite& o) { return o.GetFrame(); }, [](vk_Sprite& o, int32_t n) { o.SetFrame(n); }),
    };
    return table;
}

void vk_Sprite::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
}

void vk_Sprite::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vk_Sprite::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

vk_Rect vk_Sprite::GetDrawRect() const { return texture ? texture->GetFrameRect(drawState) : vk_Rect{}; }

// Without a texture, or when an input rectangle was set, picking falls back to the base object's
// test.
bool vk_Sprite::HitTest(float x, float y, const vk_DrawState& state) const {
    if (texture && !inputRectSet) return texture->HitTest(x, y, state);
    return vk_Object::HitTest(x, y, state);
}

void vk_Sprite::Start() {
    if (started) return;
    started = true;
    // A frame number other than 0 names an atlas; frame 0 a plain picture. A
    // failed plain lookup is not repeated: it cannot succeed and would only log twice.
    if (vk_ResourceCache* cache = GetResourceCache())
        texture = GetFrame() != 0 ? cache->GetFrameTexture(res) : cache->GetTexture(res);
    if (texture) FitInputRect();
}

void vk_Sprite::Stop() {
    if (!started) return;
    texture.reset();
    started = false;
}

void vk_Sprite::OnDraw(vk_Render& render, const vk_DrawState& state) {
    if (texture) render.DrawTexture(texture, state);
}

// Before Start this only stores the frame; the input rectangle is fitted once Start has a texture.
void vk_Sprite::SetFrame(int32_t n) {
    drawState.frame = n;
    if (texture) FitInputRect();
}

// Needs a texture; both callers check for one first.
void vk_Sprite::FitInputRect() {
    if (!inputRectSet) inputRect = texture->GetFrameRect(drawState);
}

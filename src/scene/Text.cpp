/*
 * Text content, parameters and every style setting map straight onto fields through one table.
 * Every change ends in Refresh, which looks the key up in the string store unless raw text is set,
 * has the font render it into a fresh texture, and fits the input rectangle. The font is held only
 * between Start and Stop, so Refresh does nothing while stopped. OnDraw moves the centred texture
 * so that the chosen edge sits on the origin.
 */
#include "scene/Text.h"

#include "assets/StringStore.h"
#include "render/Render.h"
#include "render/ResourceCache.h"

// Built once and shared by all texts. Each Field binds a key to a member reference, so reading,
// writing and describing need no code per key.
const vk_PropertyTable<vk_Text>& vk_Text::Properties() {
    using Table = vk_PropertyTable<vk_Text>;
    static const Table table{
        Table::Field("disprawtext", [](auto& o) -> auto& { return o.rawText; }),
        Table::Field("maxwidth", [](auto& o) -> auto& { return o.maxWidth; }),
        Table::Field("text", [](auto& o) -> auto& { return o.text; }),
        Table::Field("param0", [](auto& o) -> auto& { return o.params[0]; }),
        Table::Field("param1", [](auto& o) -> auto& { return o.params[1]; }),
        Table::Field("param2", [](auto& o) -> auto& { return o.params[2]; }),
        Table::Field("param3", [](auto& o) -> auto& { return o.params[3]; }),
        Table::Field("param4", [](auto& o) -> auto& { return o.params[4]; }),
        Table::Field("align", [](auto& o) -> auto& { return o.style.align; }),
        Table::Field("align_v", [](auto& o) -> auto& { return o.style.alignV; }),
        Table::Field("fontsize", [](auto& o) -> auto& { return o.style.fontSize; }),
        Table::Field("fonttype", [](auto& o) -> auto& { return o.style.fontType; }),
        Table::Field("linespacing", [](auto& o) -> auto& { return o.style.lineSpacing; }),
        Table::Field("fontcolor_r", [](auto& o) -> auto& { return o.style.red; }),
        Table::Field("fontcolor_g", [](auto& o) -> auto& { return o.style.green; }),
        Table::Field("fontcolor_b", [](auto& o) -> auto& { return o.style.blue; }),
        Table::Field("display_shadow", [](auto& o) -> auto& { return o.style.shadow; }),
        Table::Field("shadow_pos_x", [](auto& o) -> auto& { return o.style.shadowX; }),
        Table::Field("shadow_pos_y", [](auto& o) -> auto& { return o.style.shadowY; }),
        Table::Field("shadow_color_r", [](auto& o) -> auto& { return o.style.shadowRed; }),
        Table::Field("shadow_color_g", [](auto& o) -> auto& { return o.style.shadowGreen; }),
        Table::Field("shadow_color_b", [](auto& o) -> auto& { return o.style.shadowBlue; }),
        Table::Field("shadow_aplha", [](auto& o) -> auto& { return o.style.shadowAlpha; }),
        Table::Field("display_outline", [](auto& o) -> auto& { return o.style.outline; }),
        Table::Field("outline_color_r", [](auto& o) -> auto& { return o.style.outlineRed; }),
        Table::Field("outline_color_g", [](auto& o) -> auto& { return o.style.outlineGreen; }),
        Table::Field("outline_color_b", [](auto& o) -> auto& { return o.style.outlineBlue; }),
        Table::Field("outline_size", [](auto& o) -> auto& { return o.style.outlineSize; }),
        Table::Field("outline_alpha", [](auto& o) -> auto& { return o.style.outlineAlpha; }),
    };
    return table;
}

void vk_Text::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    // Any text property present renders the text again, once.
    if (Properties().Read(*this, table)) Refresh();
}

void vk_Text::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vk_Text::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

vk_Rect vk_Text::GetDrawRect() const { return texture ? texture->GetFrameRect(drawState) : vk_Rect{}; }

// Renders again after the base object has handled the change; Refresh is virtual, so a kind with
// its own layout is used here too.
void vk_Text::OnDisplayModeChanged(bool recursive) {
    vk_Object::OnDisplayModeChanged(recursive);
    Refresh();
}

// This override restores only these two fields; text, parameters and style keep their values here.
void vk_Text::ResetDefaults() {
    vk_Object::ResetDefaults();
    maxWidth = -1;
    rawText = false;
}

// Renders once as soon as a font is found. Without a cache or font nothing is rendered, and
// IsMissingResource reports true for a non-empty resource name.
void vk_Text::Start() {
    if (started) return;
    started = true;
    if (vk_ResourceCache* cache = GetResourceCache()) font = cache->GetFont(res);
    if (font) Refresh();
}

// Dropping the font as well means later setters store their values but render nothing until the
// next Start.
void vk_Text::Stop() {
    if (!started) return;
    texture.reset();
    font.reset();
    started = false;
}

// With a 100-pixel-wide texture, align 0 adds 50 to offsetX so the left edge sits on the origin,
// align 2 subtracts 50 for the right edge, and any other value leaves it centred. alignV works the
// same way with half the height.
void vk_Text::OnDraw(vk_Render& render, const vk_DrawState& state) {
    if (!texture) return;
    vk_DrawState placed = state;
    const vk_Rect rect = GetDrawRect();
    // The texture is centred on the origin; the alignment moves an edge there instead.
    if (style.alignV == 0) placed.offsetY += rect.h / 2.0f;
    else if (style.alignV == 2) placed.offsetY -= rect.h / 2.0f;
    if (style.align == 0) placed.offsetX += rect.w / 2.0f;
    else if (style.align == 2) placed.offsetX -= rect.w / 2.0f;
    render.DrawTexture(texture, placed);
}

void vk_Text::SetText(const std::string& newText, const std::string& param0, const std::string& param1,
                      const std::string& param2, const std::string& param3, const std::string& param4) {
    const std::array<std::string, 5> newParams = {param0, param1, param2, param3, param4};
    // Calling with only a key clears all five parameters, since each defaults to empty; equal text
    // and parameters skip the render.
    if (newText == text && newParams == params) return;
    text = newText;
    params = newParams;
    Refresh();
}

// Renders again even when the size is unchanged; SetMaxWidth does the same.
void vk_Text::SetFontSize(int32_t size) {
    style.fontSize = size;
    Refresh();
}

void vk_Text::SetMaxWidth(int32_t width) {
    maxWidth = width;
    Refresh();
}

void vk_Text::Refresh() {
    if (!font) return;
    // Cleared first so that a failed render leaves no old texture: GetDrawRect then gives zeros
    // and OnDraw draws nothing.
    texture.reset();
    std::string shown = text;
    // Without a string store the key itself is rendered.
    if (!rawText) {
        if (const vk_StringStore* strings = GetStringStore())
            shown = strings->GetText(text, params[0], params[1], params[2], params[3], params[4]);
    }
    texture = font->RenderText(shown, maxWidth, style);
    // An explicit input rectangle is kept; otherwise the hit area follows the new texture.
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(drawState);
}

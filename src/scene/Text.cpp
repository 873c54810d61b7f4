#include "scene/Text.h"

#include "assets/StringStore.h"
#include "render/Render.h"
#include "render/ResourceCache.h"

namespace {
constexpr const char* paramProperties[5] = {"param0", "param1", "param2", "param3", "param4"};
}

void vk_Text::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    bool changed = false;
    changed |= table.GetValue("disprawtext", rawText);
    changed |= table.GetValue("maxwidth", maxWidth);
    changed |= table.GetValue("text", text);
    for (size_t i = 0; i < params.size(); ++i) changed |= table.GetValue(paramProperties[i], params[i]);
    changed |= table.GetValue("align", style.align);
    changed |= table.GetValue("align_v", style.alignV);
    changed |= table.GetValue("fontsize", style.fontSize);
    changed |= table.GetValue("fonttype", style.fontType);
    changed |= table.GetValue("linespacing", style.lineSpacing);
    changed |= table.GetValue("fontcolor_r", style.red);
    changed |= table.GetValue("fontcolor_g", style.green);
    changed |= table.GetValue("fontcolor_b", style.blue);
    changed |= table.GetValue("display_shadow", style.shadow);
    changed |= table.GetValue("shadow_pos_x", style.shadowX);
    changed |= table.GetValue("shadow_pos_y", style.shadowY);
    changed |= table.GetValue("shadow_color_r", style.shadowRed);
    changed |= table.GetValue("shadow_color_g", style.shadowGreen);
    changed |= table.GetValue("shadow_color_b", style.shadowBlue);
    changed |= table.GetValue("shadow_aplha", style.shadowAlpha);
    changed |= table.GetValue("display_outline", style.outline);
    changed |= table.GetValue("outline_color_r", style.outlineRed);
    changed |= table.GetValue("outline_color_g", style.outlineGreen);
    changed |= table.GetValue("outline_color_b", style.outlineBlue);
    changed |= table.GetValue("outline_size", style.outlineSize);
    changed |= table.GetValue("outline_alpha", style.outlineAlpha);
    if (changed) Refresh();
}

void vk_Text::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    table.SetValue("disprawtext", rawText);
    table.SetValue("maxwidth", maxWidth);
    table.SetValue("text", text);
    for (size_t i = 0; i < params.size(); ++i) table.SetValue(paramProperties[i], params[i]);
    table.SetValue("align", style.align);
    table.SetValue("align_v", style.alignV);
    table.SetValue("fontsize", style.fontSize);
    table.SetValue("fonttype", style.fontType);
    table.SetValue("linespacing", style.lineSpacing);
    table.SetValue("fontcolor_r", style.red);
    table.SetValue("fontcolor_g", style.green);
    table.SetValue("fontcolor_b", style.blue);
    table.SetValue("display_shadow", style.shadow);
    table.SetValue("shadow_pos_x", style.shadowX);
    table.SetValue("shadow_pos_y", style.shadowY);
    table.SetValue("shadow_color_r", style.shadowRed);
    table.SetValue("shadow_color_g", style.shadowGreen);
    table.SetValue("shadow_color_b", style.shadowBlue);
    table.SetValue("shadow_aplha", style.shadowAlpha);
    table.SetValue("display_outline", style.outline);
    table.SetValue("outline_color_r", style.outlineRed);
    table.SetValue("outline_color_g", style.outlineGreen);
    table.SetValue("outline_color_b", style.outlineBlue);
    table.SetValue("outline_size", style.outlineSize);
    table.SetValue("outline_alpha", style.outlineAlpha);
}

vk_Rect vk_Text::GetDrawRect() const { return texture ? texture->GetFrameRect(drawState) : vk_Rect{}; }

void vk_Text::OnDisplayModeChanged(bool recursive) {
    vk_Object::OnDisplayModeChanged(recursive);
    Refresh();
}

void vk_Text::ResetDefaults() {
    vk_Object::ResetDefaults();
    maxWidth = -1;
    rawText = false;
}

void vk_Text::Start() {
    if (started) return;
    started = true;
    if (vk_ResourceCache* cache = GetResourceCache()) font = cache->GetFont(res);
    if (font) Refresh();
}

void vk_Text::Stop() {
    if (!started) return;
    texture.reset();
    font.reset();
    started = false;
}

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
    if (newText == text && newParams == params) return;
    text = newText;
    params = newParams;
    Refresh();
}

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
    texture.reset();
    std::string shown = text;
    if (!rawText) {
        if (const vk_StringStore* strings = GetStringStore())
            shown = strings->GetText(text, params[0], params[1], params[2], params[3], params[4]);
    }
    texture = font->RenderText(shown, maxWidth, style);
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(drawState);
}

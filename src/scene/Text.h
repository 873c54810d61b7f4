#pragma once
// A text object shows a string, usually a key into the localised string tables
// with up to five parameters, rendered by a font into one texture and drawn as
// a quad aligned to the object's origin. Every typographic setting is a
// property, so scripts and module files style texts as they position them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "render/Font.h"
#include "scene/Object.h"

class vk_Text : public vk_Object {
public:
    static constexpr const char* typeName = "text";

    vk_Text() = default;
    explicit vk_Text(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_Text() override = default;

    // The font: the text draws with it.
    std::shared_ptr<vk_Resource> GetMainResource() const override { return font; }
    // Any text property present in the table renders the text again, once.
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    bool IsMissingResource() const override { return !res.empty() && !GetMainResource(); }
    std::string GetTypeName() const override { return typeName; }
    // The texture's frame rectangle for the draw state; all zeros without a texture.
    vk_Rect GetDrawRect() const override;
    void OnDisplayModeChanged(bool recursive) override;
    void ResetDefaults() override;
    void Start() override;
    void Stop() override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // Stores the text and its parameters and renders again when any of them changed.
    void SetText(const std::string& newText, const std::string& param0 = {}, const std::string& param1 = {},
                 const std::string& param2 = {}, const std::string& param3 = {}, const std::string& param4 = {});
    std::string GetText() const { return text; }
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return style.fontSize; }
    void SetMaxWidth(int32_t width);
    int32_t GetMaxWidth() const { return maxWidth; }
    bool GetRawText() const { return rawText; }
    // Takes effect at the next refresh.
    void SetRawText(bool flag) { rawText = flag; }
    int32_t GetAlign() const { return style.align; }
    // Places the quad at once; the lines inside the texture follow at the next refresh.
    void SetAlign(int32_t align) { style.align = align; }
    // Replaces every setting; takes effect at the next refresh.
    void SetStyle(const vk_TextStyle& newStyle) { style = newStyle; }
    const vk_TextStyle& GetStyle() const { return style; }
    // Renders the text again (nothing without a font). Every change of the
    // text or its settings comes here, so a kind that lays its text out in
    // its own way replaces this one.
    virtual void Refresh();

    const std::shared_ptr<vk_Texture>& GetTexture() const { return texture; }

protected:
    std::shared_ptr<vk_Font> font;
    std::shared_ptr<vk_Texture> texture;
    int32_t maxWidth = -1;
    bool rawText = false;
    vk_TextStyle style;
    std::string text;
    std::array<std::string, 5> params;

private:
    static const vk_PropertyTable<vk_Text>& Properties();
};

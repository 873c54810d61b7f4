/*
 * Fits a text label into maxWidth pixels. Refresh resets the size, squeeze and ticker state and
 * then calls FitText. Measuring works by rendering: each Measure call replaces the object's
 * texture, so the last string measured is the one shown. FitText lowers the font size until a
 * horizontal squeeze of at least minScaleX is enough, and past the smallest size it hands the text
 * to Cut or StartTicker. While a ticker runs, OnProcess calls Tick every delayLetter seconds to
 * render the next window of tickerText.
 */
#include "game/TextAdapt.h"

#include <algorithm>

#include "assets/StringStore.h"

namespace {

constexpr const char* kEllipsis = "...";

}  // namespace

const vk_PropertyTable<vg_TextAdapt>& vg_TextAdapt::Properties() {
    using Table = vk_PropertyTable<vg_TextAdapt>;
    static const Table table{
        Table::Field(
            "shorttext_type", [](auto& o) -> auto& { return o.shortTextType; }),
        Table::Field(
            "min_fontsize", [](auto& o) -> auto& { return o.minFontSize; }),
        Table::Field(
            "max_fontsize", [](auto& o) -> auto& { return o.maxFontSize; }),
        Table::Field(
            "min_scale_x", [](auto& o) -> auto& { return o.minScaleX; }),
        Table::Field(
            "delay_letter", [](auto& o) -> auto& { return o.delayLetter; }),
    };
    return table;
}

void vg_TextAdapt::SetProperties(const vk_DataTable& table) {
    Properties().Read(*this, table);
    vk_Text::SetProperties(table);
}

void vg_TextAdapt::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Text::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vg_TextAdapt::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Text::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

void vg_TextAdapt::ResetDefaults() {
    vk_Text::ResetDefaults();
    shortTextType = Ellipsis;
    minFontSize = 16;
    maxFontSize = 20;
    minScaleX = 0.8f;
    delayLetter = 0.2f;
    tickerTime = 0.0f;
    tickerIndex = 0;
    padLength = 0;
    ticking = false;
    tickerText.clear();
}

float vg_TextAdapt::Measure(const std::string& shown) {
    texture = font ? font->RenderText(shown, -1, style) : nullptr;
    return texture ? texture->width : 0.0f;
}

void vg_TextAdapt::Refresh() {
    if (!font) return;
    SetScale(1.0f, GetScaleY());
    style.fontSize = maxFontSize;
    tickerTime = 0.0f;
    tickerIndex = 0;
    padLength = 0;
    ticking = false;
    tickerText.clear();
    // The text itself becomes the looked-up string: looking it up again at
    // the next refresh leaves it as it is, as it is no key.
    if (!rawText) {
        if (const vk_StringStore* strings = GetStringStore())
            text = strings->GetText(text, params[0], params[1], params[2], params[3], params[4]);
    }
    // A maxWidth under 1 sets no limit: the text renders once at maxFontSize, and maxWidth is
    // passed on to RenderText.
    if (maxWidth < 1)
        texture = font->RenderText(text, maxWidth, style);
    else
        FitText();
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(drawState);
}

void vg_TextAdapt::FitText() {
    const float room = static_cast<float>(maxWidth);
    for (;;) {
        const float width = Measure(text);
        if (width <= room) return;
        const float squeeze = room / width;
        // Example: a room of 200 and a width of 240 give 0.83, which is at least the default 0.8,
        // so the text is squeezed and keeps its size. A width of 300 gives 0.67, so the size drops
        // by one and the text is measured again.
        if (squeeze >= minScaleX) {
            SetScale(squeeze, GetScaleY());
            return;
        }
        if (static_cast<int64_t>(style.fontSize) - 1 >= minFontSize) {
            --style.fontSize;
            continue;
        }
        SetScale(minScaleX, GetScaleY());
        if (text.size() < 2) return;
        // The width the text may take before the squeeze.
        const float before = room / minScaleX;
        if (shortTextType == Ellipsis)
            Cut(before);
        else if (shortTextType == Ticker)
            StartTicker(before);
        return;
    }
}

void vg_TextAdapt::Cut(float room) {
    std::string kept = text;
    float width = 0.0f;
    // At least one byte goes on each pass. The loop ends when the cut text with the ellipsis fits
    // or nothing is left. That last rendering stays as the texture, while text itself keeps every
    // byte.
    do {
        kept.pop_back();
        width = Measure(kept + kEllipsis);
    } while (width > room && !kept.empty());
}

void vg_TextAdapt::StartTicker(float room) {
    ticking = true;
    tickerText = text.substr(0, 1);
    float width = Measure(tickerText);
    // The text is wider than the room, and no rendering is wider than the
    // largest text texture: the room is a few thousand pixels at most. A
    // space of a pixel or more fills it within as many spaces, and a font
    // whose space has no width must not pad for ever.
    const size_t mostPads = static_cast<size_t>(std::clamp(room, 0.0f, 8192.0f)) + 1;
    for (size_t pads = 0; width < room && pads < mostPads; ++pads) {
        tickerText.insert(0, 1, ' ');
        width = Measure(tickerText);
    }
    padLength = static_cast<int32_t>(tickerText.size());
    // Example: a text ABC that needs three spaces of padding gives "   A", so padLength is 4.
    // tickerText then becomes "   ABC   ", with the padding repeated after the text so that its
    // last letters run out of the field.
    tickerText += text.substr(1) + tickerText.substr(0, tickerText.size() - 1);
    tickerIndex = 0;
}

void vg_TextAdapt::OnProcess(const vk_FrameTime& frameTime) {
    vk_Text::OnProcess(frameTime);
    if (!ticking || shortTextType != Ticker) return;
    tickerTime += frameTime.rawDelta;
    if (!(tickerTime >= delayLetter)) return;
    tickerTime = 0.0f;
    Tick();
}

void vg_TextAdapt::Tick() {
    // Each window starts at tickerIndex and loses its last byte until it fits the width FitText
    // allowed before the squeeze. The final Measure leaves that window as the texture.
    const float room = static_cast<float>(maxWidth) / minScaleX;
    std::string window = tickerText.substr(std::min(static_cast<size_t>(tickerIndex), tickerText.size()));
    float width = Measure(window);
    while (width > room && window.size() >= 2) {
        window.pop_back();
        width = Measure(window);
    }
    ++tickerIndex;
    // With the "   ABC   " example, 9 bytes less padLength 4 is 5. Windows start at 0 through 5,
    // and the step after 5 starts over at 0.
    if (static_cast<int64_t>(tickerText.size()) - padLength < tickerIndex) tickerIndex = 0;
}

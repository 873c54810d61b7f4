#include "game/TextEdit.h"

#include <algorithm>
#include <string_view>

#include "foundation/Input.h"
#include "foundation/ScriptHostInterface.h"
#include "foundation/Utf8.h"
#include "render/Render.h"
#include "render/ResourceCache.h"
#include "render/TextWrap.h"

namespace {

constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDelete = 46;

// The caret shows for this part of each second.
constexpr float kCaretShown = 0.7f;

// The bytes of a character: its UTF-8 form, or for a negative value the one
// byte it stands for.
std::string Encode(int32_t code) {
    std::string bytes;
    if (code < 0)
        bytes.push_back(static_cast<char>(code & 0xFF));
    else
        vk_AppendUtf8(bytes, static_cast<uint32_t>(code));
    return bytes;
}

}  // namespace

vg_TextEdit::vg_TextEdit() { rawText = true; }

vg_TextEdit::vg_TextEdit(const std::string& objectName) : vk_Text(objectName) { rawText = true; }

const vk_PropertyTable<vg_TextEdit>& vg_TextEdit::Properties() {
    using Table = vk_PropertyTable<vg_TextEdit>;
    static const Table table{
        Table::Field(
            "maxchars", [](auto& o) -> auto& { return o.maxChars; }),
        Table::Field(
            "clearonfirstinput", [](auto& o) -> auto& { return o.clearOnFirstInput; }),
        Table::Field(
            "allowed_characters", [](auto& o) -> auto& { return o.allowedCharacters; }),
        Table::Field(
            "trg_enter", [](auto& o) -> auto& { return o.trgEnter; }),
    };
    return table;
}

void vg_TextEdit::SetProperties(const vk_DataTable& table) {
    Properties().Read(*this, table);
    vk_Text::SetProperties(table);
    const vk_Data* given = table.Find("text");
    if (!given || given->GetType() != vk_DataType::String) return;
    // Without a font every character measures nothing: the text waits for
    // the font the start brings.
    if (font)
        TakeText();
    else
        textPending = true;
    // A text given is a new hint for "clearonfirstinput" to clear.
    cleared = false;
}

void vg_TextEdit::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Text::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vg_TextEdit::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Text::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

void vg_TextEdit::ResetDefaults() {
    vk_Text::ResetDefaults();
    rawText = true;
    maxChars = 40;
    clearOnFirstInput = false;
    cleared = false;
    allowedCharacters.clear();
    trgEnter = vk_DataScriptFunction();
}

void vg_TextEdit::TakeText() {
    const std::string given = text;
    chars.clear();
    caret = 0;
    textPending = false;
    // Names typed earlier and stored as text come back as the characters they
    // were typed as; a byte that is no part of a well-formed character stays
    // one entry of its own.
    std::string_view rest(given);
    while (!rest.empty()) {
        const vk_Utf8Sequence sequence = vk_DecodeUtf8(rest);
        if (sequence.valid)
            InsertChar(static_cast<int32_t>(sequence.codePoint));
        else
            for (size_t i = 0; i < sequence.length; ++i) InsertChar(static_cast<int8_t>(rest[i]));
        rest.remove_prefix(sequence.length);
    }
    SyncText();
    textDirty = caretDirty = true;
}

int32_t vg_TextEdit::MeasureChar(const std::string& bytes) const {
    if (!font || bytes.empty()) return 0;
    // The character twice, on one line: the rendering's width less the margin
    // the font adds to every text, halved.
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (!font->RenderPixels(bytes + bytes, -1, style, pixels, width, height)) return 0;
    const int64_t advance = (static_cast<int64_t>(width) - style.fontSize / 2) / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(advance, 0, width));
}

void vg_TextEdit::InsertChar(int32_t code) {
    std::string bytes = Encode(code);
    const int32_t advance = MeasureChar(bytes);
    if (advance > 0) Insert(std::move(bytes), code, advance);
}

void vg_TextEdit::Insert(std::string bytes, int32_t code, int32_t advance) {
    caret = std::clamp<int32_t>(caret, 0, static_cast<int32_t>(chars.size()));
    chars.insert(chars.begin() + caret, Entry{std::move(bytes), code, advance, false});
    ++caret;
    textDirty = caretDirty = true;
    SyncText();
}

void vg_TextEdit::Clear() {
    text.clear();
    chars.clear();
    caret = 0;
    caretDirty = textDirty = true;
}

void vg_TextEdit::ClearIfFirst() {
    if (!clearOnFirstInput || cleared) return;
    Clear();
    cleared = true;
}

// The text follows the characters at once, so that a script reading it (the
// Enter trigger above all) has what was typed even in the frame it was typed.
void vg_TextEdit::SyncText() {
    text.clear();
    for (const Entry& entry : chars) text += entry.bytes;
}

bool vg_TextEdit::OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    if (event.event.kind == vk_InputKind::Character) {
        if (!OnCharacter(event.event.value)) return false;
    } else if (event.event.kind == vk_InputKind::KeyDown) {
        OnKey(event.event.code);
    }
    return vk_Text::OnInput(event, hit, state);
}

bool vg_TextEdit::OnCharacter(int32_t value) {
    // Characters beyond the 16-bit range come as two halves, the high one
    // first; a half without its partner is dropped.
    int32_t code = value;
    if (value >= 0xD800 && value <= 0xDBFF) {
        highSurrogate = value;
        return true;
    }
    if (value >= 0xDC00 && value <= 0xDFFF) {
        if (!highSurrogate) return true;
        code = 0x10000 + ((highSurrogate - 0xD800) << 10) + (value - 0xDC00);
    }
    highSurrogate = 0;

    const bool allowed = allowedCharacters.empty() ||
                         (code < 255 && allowedCharacters.find(static_cast<char>(code & 0xFF)) != std::string::npos);
    if (!allowed) return true;
    std::string bytes = Encode(code);
    const int32_t advance = MeasureChar(bytes);
    // Control characters (Enter, Tab, Escape come as characters too) and
    // characters the font lacks are not taken, and do not clear the hint:
    // Enter on the hint takes the hint.
    if (advance <= 0) return true;
    ClearIfFirst();
    if (static_cast<int64_t>(chars.size()) >= maxChars) return false;
    Insert(std::move(bytes), code, advance);
    return true;
}

void vg_TextEdit::OnKey(int32_t code) {
    const auto count = static_cast<int32_t>(chars.size());
    switch (code) {
        case vk_keyEnter:
            Post(trgEnter);
            break;
        case kKeyLeft:
            caret = std::clamp(caret - 1, 0, count);
            caretDirty = true;
            blink = 0.0f;
            break;
        case kKeyRight:
            caret = std::clamp(caret + 1, 0, count);
            caretDirty = true;
            blink = 0.0f;
            break;
        case vk_keyBackspace:
            ClearIfFirst();
            if (caret > 0 && caret <= static_cast<int32_t>(chars.size())) {
                chars.erase(chars.begin() + (caret - 1));
                --caret;
                caretDirty = textDirty = true;
                SyncText();
            }
            break;
        case kKeyDelete:
            if (caret >= 0 && caret < count) {
                chars.erase(chars.begin() + caret);
                caretDirty = textDirty = true;
                SyncText();
            }
            break;
        default:
            break;
    }
}

void vg_TextEdit::OnProcess(const vk_FrameTime& frameTime) {
    if (textDirty) {
        SyncText();
        Refresh();
        textDirty = false;
    }
    if (caretDirty) {
        caretDirty = false;
        PlaceCaret();
    }
    vk_Text::OnProcess(frameTime);
    blink += frameTime.delta;
    if (blink > 1.0f) blink -= 1.0f;
}

void vg_TextEdit::PlaceCaret() {
    std::vector<Entry> laid = chars;
    if (caret > 0 && caret <= static_cast<int32_t>(laid.size())) laid[static_cast<size_t>(caret) - 1].mark = true;
    laid.push_back(Entry{});  // code 0 ends the text, as it ends the font's
    // The caret after a space where the line breaks stands at the start of the
    // next line; after a space dropped at the end, after what precedes it.
    vk_WrapRecords(
        laid, maxWidth,
        [](const Entry&, const Entry* space) {
            Entry lineBreak;
            lineBreak.code = 10;
            lineBreak.mark = space && space->mark;
            return lineBreak;
        },
        [](const Entry& space, std::vector<Entry>& out, size_t at) {
            if (space.mark && at > 0) out[at - 1].mark = true;
        });

    std::vector<int64_t> lineWidths;
    int64_t sum = 0, x0 = 0;
    size_t k = 0;
    for (const Entry& entry : laid) {
        if (entry.code == 10) {
            lineWidths.push_back(sum);
            sum = 0;
        } else {
            sum += entry.advance;
        }
        if (entry.mark) {
            x0 = sum;
            k = lineWidths.size();
        }
    }
    lineWidths.push_back(sum);
    const auto n = static_cast<int64_t>(lineWidths.size());
    const int64_t lw = lineWidths[k];

    const int64_t fs = style.fontSize;
    const float size = static_cast<float>(fs);
    const float step = size * style.lineSpacing;
    const auto line = static_cast<float>(k);
    int64_t x = 0;
    if (style.align == 0)
        x = fs / 4 + x0 + 1;
    else if (style.align == 2)
        x = -lw + x0 - fs / 4 + 1;
    else
        x = -lw / 2 + x0 + 1;
    float y = 0.0f;
    if (style.alignV == 0)
        y = size * 1.25f + step * line;
    else if (style.alignV == 2)
        y = -size * 0.25f - step * static_cast<float>(n - static_cast<int64_t>(k) - 1);
    else
        y = -GetDrawRect().h / 2.0f + size * 1.25f + step * line;
    caretPos = {static_cast<float>(x), y, 0.0f};
}

void vg_TextEdit::OnDraw(vk_Render& render, const vk_DrawState& state) {
    vk_Text::OnDraw(render, state);
    if (!font) return;
    vk_DrawState caretState = state;
    caretState.alpha = blink < kCaretShown ? 1.0f : 0.0f;
    const float x = caretPos.x + state.offsetX, y = caretPos.y + state.offsetY;
    const float top = y - 1.1f * static_cast<float>(style.fontSize);
    render.DrawLine(x, y, caretPos.z, x, top, caretPos.z, state.red, state.green, state.blue, caretState);
}

void vg_TextEdit::Start() {
    if (started) return;
    vk_Object::Start();
    if (vk_ResourceCache* cache = GetResourceCache()) font = cache->GetFont(res);
    if (!font) return;
    if (textPending) TakeText();
    const std::string shown = text;
    text.clear();
    SetText(shown);
    if (clearOnFirstInput) cleared = false;
    Refresh();
}

void vg_TextEdit::Stop() { vk_Object::Stop(); }

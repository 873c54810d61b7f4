#pragma once
// A one-line entry field, for the player's name and the like. It takes the
// characters typed (every field in the tree hears the keyboard), keeps a
// caret that the arrow keys move, deletes with backspace and delete, bounds
// the length ("maxchars") and the characters it takes ("allowed_characters"),
// and calls "trg_enter" when Enter is pressed. With "clearonfirstinput" the
// text it starts with is a hint that the first character typed replaces.
//
// The list of characters is the truth: the shown text is made from it, and
// the caret is placed on the lines the font wraps the text into.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Text.h"

class vg_TextEdit : public vk_Text {
public:
    static constexpr const char* typeName = "textedit";

    // One character of the field.
    struct Entry {
        std::string bytes;  // UTF-8
        int32_t code = 0;
        int32_t advance = 0;  // measured width in pixels
        bool mark = false;    // only while the caret is placed: the caret follows this one
    };

    vg_TextEdit();
    explicit vg_TextEdit(const std::string& objectName);
    ~vg_TextEdit() override = default;

    // Its own properties, then the text's; a "text" given becomes the field's characters.
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void Start() override;
    // Keeps the font and the texture.
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;
    // The text, then the caret.
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // Inserts a character at the caret: a code point, or a negative value for
    // a lone byte. A character the font cannot draw (width 0) is left out.
    void InsertChar(int32_t code);
    void Clear();

    const std::vector<Entry>& GetChars() const { return chars; }
    int32_t GetCaret() const { return caret; }
    // Where the caret's foot stands, in object space.
    struct CaretPos {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    const CaretPos& GetCaretPos() const { return caretPos; }

private:
    static const vk_PropertyTable<vg_TextEdit>& Properties();

    // The width of a character in the field's font and size; 0 or less
    // without a font or for a character it cannot draw.
    int32_t MeasureChar(const std::string& bytes) const;
    void Insert(std::string bytes, int32_t code, int32_t advance);
    // The field's characters made again from `text`.
    void TakeText();
    // False when the field is full: the event goes no further.
    bool OnCharacter(int32_t value);
    void OnKey(int32_t code);
    void ClearIfFirst();
    // `text` made from the characters.
    void SyncText();
    void PlaceCaret();

    int32_t maxChars = 40;
    bool clearOnFirstInput = false;
    bool cleared = false;
    std::string allowedCharacters;
    vk_DataScriptFunction trgEnter;
    std::vector<Entry> chars;
    int32_t caret = 0;
    CaretPos caretPos;
    bool caretDirty = true;
    bool textDirty = false;
    float blink = 0.0f;
    // A text given before the font was there: it becomes characters at the start.
    bool textPending = false;
    // The first half of a character beyond the 16-bit range, typed as two units.
    int32_t highSurrogate = 0;
};

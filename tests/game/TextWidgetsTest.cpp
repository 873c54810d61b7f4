// The game layer's text widgets in a scene without a window, drawn in the
// sample game's font: the self-fitting label shrinking, squeezing, cutting and
// running as a ticker; the entry field taking characters and keys as the
// window delivers them, and placing and blinking its caret.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/TextAdapt.h"
#include "game/TextEdit.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "support/FakeScriptHost.h"
#include "support/FontFixture.h"

namespace {

constexpr const char* kFont = "assets/fonts/dejavu";

class TextWidgetTest : public ::testing::Test, public FontFixture {
protected:
    TextWidgetTest() {
        render.Init(1024, 768);
        Install("dejavu", {""});
    }

    // Attached to the shown tree, which starts it.
    template <typename T>
    T* Add(std::unique_ptr<T> object) {
        return static_cast<T*>(scene.GetOrigin().AddChild(std::move(object)));
    }

    // The width of `text` rendered on one line at `size`.
    int32_t Width(const std::string& text, int32_t size) { return Rendered(text, size).width; }
    Picture Rendered(const std::string& text, int32_t size) {
        vk_TextStyle style;
        style.fontSize = size;
        return Render(*Font("dejavu"), text, -1, style);
    }
    // The pixels of a text's texture, as the device holds them.
    static Picture Pixels(const vk_Text& text) { return HeldPixels(text.GetTexture()); }

    void Step(float delta = 0.016f, float rawDelta = -1.0f) {
        scene.ProcessScene({delta, rawDelta < 0.0f ? delta : rawDelta, 0.0f});
    }

    FakeScriptHost host;
    vk_Render_Impl render{device, nullptr};
    vk_Scene scene;
};

// ---- text adapt -------------------------------------------------------------------------

class TextAdaptTest : public TextWidgetTest {
protected:
    vg_TextAdapt* Adapt(const std::string& text, int32_t maxWidth, int32_t type = vg_TextAdapt::Ellipsis) {
        auto adapt = std::make_unique<vg_TextAdapt>("label");
        vk_DataTable table;
        table.SetValue("res", kFont);
        table.SetValue("disprawtext", true);
        table.SetValue("text", text);
        table.SetValue("maxwidth", maxWidth);
        table.SetValue("shorttext_type", type);
        adapt->SetProperties(table);
        return Add(std::move(adapt));
    }

    // The first `length` bytes of `text` for which `shown(prefix)` renders
    // as the label does, or -1.
    int Matching(const vg_TextAdapt& label, const std::string& text, int32_t size,
                 std::string (*shown)(const std::string&)) {
        const Picture drawn = Pixels(label);
        for (int length = static_cast<int>(text.size()); length >= 0; --length)
            if (Rendered(shown(text.substr(0, length)), size) == drawn) return length;
        return -1;
    }
};

std::string WithDots(const std::string& kept) { return kept + "..."; }
std::string AsIs(const std::string& kept) { return kept; }

TEST_F(TextAdaptTest, ShrinksItsFontUntilASqueezeWithinTheLimitFits) {
    const std::string text = "Treasure chest";
    const int32_t at20 = Width(text, 20), at18 = Width(text, 18), at19 = Width(text, 19);
    const int32_t tenPercentTooNarrow = static_cast<int32_t>(std::lround(at20 / 1.1));
    // Narrow enough to need size 18: at 19 and 20 the squeeze would pass 0.8.
    const int32_t needs18 = static_cast<int32_t>(std::ceil(at18 * 0.8));
    ASSERT_LT(needs18, at19 * 0.8f);
    const struct Case {
        int32_t maxWidth, size;
        float scaleX;
    } cases[] = {
        {at20, 20, 1.0f},
        {at20 + 50, 20, 1.0f},
        {tenPercentTooNarrow, 20, static_cast<float>(tenPercentTooNarrow) / static_cast<float>(at20)},
        {needs18, 18, static_cast<float>(needs18) / static_cast<float>(at18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        vg_TextAdapt* label = Adapt(text, c.maxWidth);
        EXPECT_EQ(label->GetFontSize(), c.size);
        EXPECT_FLOAT_EQ(label->GetScaleX(), c.scaleX);
        EXPECT_TRUE(Pixels(*label) == Rendered(text, c.size));
        label->Detach();
    }
    EXPECT_NEAR(static_cast<float>(tenPercentTooNarrow) / static_cast<float>(at20), 1.0f / 1.1f, 0.01f);
}

TEST_F(TextAdaptTest, TooWideAtTheSmallestSizeIsSqueezedAndCutWithDots) {
    const std::string text = "The brass key under the loose floorboard";
    const int32_t maxWidth = 100;
    ASSERT_GT(Width(text, 16), maxWidth * 1.25f);
    vg_TextAdapt* label = Adapt(text, maxWidth);
    EXPECT_EQ(label->GetFontSize(), 16);
    EXPECT_FLOAT_EQ(label->GetScaleX(), 0.8f);
    // The longest beginning of the text that, with the dots, fits the width before the squeeze.
    const int kept = Matching(*label, text.substr(0, text.size() - 1), 16, WithDots);
    ASSERT_GT(kept, 0);
    EXPECT_LE(Width(WithDots(text.substr(0, kept)), 16), maxWidth / 0.8f);
    EXPECT_GT(Width(WithDots(text.substr(0, kept + 1)), 16), maxWidth / 0.8f);
    EXPECT_EQ(label->GetText(), text);  // the cut is only shown

    // Narrower than the dots themselves: the dots.
    label->SetMaxWidth(1);
    EXPECT_TRUE(Pixels(*label) == Rendered("...", 16));

    // Type 2 leaves the squeezed text whole.
    label->SetShortTextType(2);
    label->Refresh();
    EXPECT_TRUE(Pixels(*label) == Rendered(text, 16));
}

TEST_F(TextAdaptTest, TheTickerRunsTheTextThroughTheFieldAByteEveryDelay) {
    const std::string text = "Hello world";
    const int32_t maxWidth = 40;
    const float room = maxWidth / 0.8f;
    vg_TextAdapt* label = Adapt(text, maxWidth, vg_TextAdapt::Ticker);
    ASSERT_TRUE(label->IsTicking());
    // Padding that just fills the field on either side of the text.
    const std::string ticker = label->GetTickerText();
    const size_t pad = ticker.find('H');
    ASSERT_NE(pad, std::string::npos);
    EXPECT_EQ(ticker, std::string(pad, ' ') + text + std::string(pad, ' '));
    EXPECT_GE(Width(std::string(pad, ' ') + "H", 16), room);
    EXPECT_LT(Width(std::string(pad - 1, ' ') + "H", 16), room);

    // The unclamped frame time steps it.
    Step(0.1f);
    EXPECT_EQ(label->GetTickerIndex(), 0);
    Step(0.01f, 0.1f);
    EXPECT_EQ(label->GetTickerIndex(), 1);
    // The window shown began at the start of the padding, as much of it as fits.
    const int shown = Matching(*label, ticker, 16, AsIs);
    ASSERT_GT(shown, 0);
    EXPECT_LE(Width(ticker.substr(0, shown), 16), room);
    EXPECT_GT(Width(ticker.substr(0, shown + 1), 16), room);

    // The step whose window begins at the text's last byte is the last one.
    const int32_t lastByte = static_cast<int32_t>(pad + text.size() - 1);
    for (int32_t index = 1; index < lastByte; ++index) Step(0.2f);
    EXPECT_EQ(label->GetTickerIndex(), lastByte);
    Step(0.2f);
    EXPECT_EQ(label->GetTickerIndex(), 0);
    EXPECT_GT(Matching(*label, ticker.substr(static_cast<size_t>(lastByte)), 16, AsIs), 0);

    // A refresh that fits stops it.
    label->SetMaxWidth(500);
    EXPECT_FALSE(label->IsTicking());
}

TEST_F(TextAdaptTest, PropertyTracksRunOnIt) {
    vg_TextAdapt* label = Adapt("Hello world", 40, vg_TextAdapt::Ticker);
    const float keys[] = {0, 0, 10, 1, 0, 110};
    label->AddTrack(vk_TrackType::PosX, false, false, {}, keys, 6);
    Step(0.5f);
    EXPECT_FLOAT_EQ(label->GetPosX(), 60.0f);
    EXPECT_EQ(label->GetTickerIndex(), 1);
}

TEST_F(TextAdaptTest, OddSizesEndWithoutAHang) {
    const struct Case {
        int32_t minSize, maxSize, maxWidth;
        float minScale;
    } cases[] = {
        {16, 0, 100, 0.8f}, {-10, -5, 100, 0.8f}, {-5, 3, 10, 0.8f},   {16, 20, 0, 0.8f},
        {16, 20, -7, 0.8f}, {16, 20, 10, 0.0f},   {16, 20, 10, -1.0f}, {16, 20, 10, 5.0f},
    };
    const std::string text = "A rather long label for a narrow field";
    for (const int32_t type : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + std::to_string(c.minSize) + " " + std::to_string(c.maxSize) +
                         " " + std::to_string(c.maxWidth) + " " + std::to_string(c.minScale));
            auto adapt = std::make_unique<vg_TextAdapt>("odd");
            vk_DataTable table;
            table.SetValue("res", kFont);
            table.SetValue("disprawtext", true);
            table.SetValue("min_fontsize", c.minSize);
            table.SetValue("max_fontsize", c.maxSize);
            table.SetValue("min_scale_x", c.minScale);
            table.SetValue("shorttext_type", type);
            table.SetValue("maxwidth", c.maxWidth);
            table.SetValue("text", text);
            adapt->SetProperties(table);
            vg_TextAdapt* label = Add(std::move(adapt));
            for (int i = 0; i < 5; ++i) Step(0.2f);
            // No size below the smallest, and a size of no pixels draws nothing.
            EXPECT_LE(label->GetFontSize(), std::max(c.maxSize, c.minSize));
            if (label->GetFontSize() <= 0) {
                EXPECT_FALSE(label->GetTexture());
            }
            label->Detach();
        }
    }
}

// ---- text edit --------------------------------------------------------------------------

class TextEditTest : public TextWidgetTest {
protected:
    // A field in the sample font; `more` adds properties.
    vg_TextEdit* Field(const vk_DataTable& more = {}, const std::string& name = "field") {
        return Add(Made(more, name));
    }
    static std::unique_ptr<vg_TextEdit> Made(const vk_DataTable& more = {}, const std::string& name = "field") {
        auto field = std::make_unique<vg_TextEdit>(name);
        vk_DataTable table;
        table.SetValue("res", kFont);
        table.SetValue("trg_enter", "enter");
        field->SetProperties(table);
        field->SetProperties(more);
        return field;
    }
    static vk_DataTable Props(const std::string& name, const std::string& value) {
        vk_DataTable table;
        table.SetValue(name, value);
        return table;
    }

    void Key(int32_t code) {
        vk_InputEvent event;
        event.kind = vk_InputKind::KeyDown;
        event.code = code;
        scene.HandleInput(event);
        event.kind = vk_InputKind::KeyUp;
        scene.HandleInput(event);
    }
    void Char(int32_t value) {
        vk_InputEvent event;
        event.kind = vk_InputKind::Character;
        event.value = value;
        scene.HandleInput(event);
    }
    // Types ASCII text as the window does: a character event each.
    void Type(const std::string& ascii) {
        for (const char c : ascii) Char(c);
    }
    // A key that also types a control character, as backspace and Enter do.
    void Press(int32_t code) {
        Key(code);
        Char(code);
    }

    static constexpr int32_t kLeft = 37, kRight = 39, kDelete = 46;
};

TEST_F(TextEditTest, TakesCharactersUpToItsLimitAndOnlyTheAllowedOnes) {
    vk_DataTable three;
    three.SetValue("maxchars", 3);
    vg_TextEdit* field = Field(three);
    Type("abcd");
    EXPECT_EQ(field->GetText(), "abc");
    Press(vk_keyBackspace);
    EXPECT_EQ(field->GetText(), "ab");
    Type("xy");
    EXPECT_EQ(field->GetText(), "abx");
    field->Detach();

    field = Field(Props("allowed_characters", "0123456789"));
    Type("a1b2 3");
    EXPECT_EQ(field->GetText(), "123");
    field->Detach();

    // Without a list, every character the font draws; control characters never.
    field = Field();
    Type("a1 b");
    for (const int32_t control : {8, 9, 13, 27, 0, 10, 0x7F}) Char(control);
    EXPECT_EQ(field->GetText(), "a1 b");
    EXPECT_EQ(field->GetChars().size(), 4u);
}

TEST_F(TextEditTest, ArrowsMoveTheCaretWithinTheTextAndDeleteTakesTheNextCharacter) {
    vg_TextEdit* field = Field();
    Key(kLeft);
    EXPECT_EQ(field->GetCaret(), 0);
    Type("ac");
    Key(kRight);
    EXPECT_EQ(field->GetCaret(), 2);
    Key(kLeft);
    Type("b");
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(field->GetCaret(), 2);
    Key(kLeft);
    Key(kLeft);
    Key(kLeft);
    EXPECT_EQ(field->GetCaret(), 0);
    Press(vk_keyBackspace);  // nothing before the caret
    Key(kDelete);
    EXPECT_EQ(field->GetText(), "bc");
    Key(kRight);
    Key(kRight);
    Key(kDelete);  // nothing after the caret
    EXPECT_EQ(field->GetText(), "bc");
    EXPECT_EQ(field->GetCaret(), 2);
}

TEST_F(TextEditTest, EnterPostsItsTriggerOncePerPressEvenWhenEmpty) {
    vg_TextEdit* field = Field();
    Press(vk_keyEnter);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"field:enter"}));
    Type("Bo");
    Press(vk_keyEnter);
    Press(vk_keyEnter);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"field:enter", "field:enter"}));
    // The trigger reads what was typed in the same frame, before the field was processed.
    EXPECT_EQ(field->GetText(), "Bo");
    vk_DataTable properties;
    field->GetProperties(properties, false);
    std::string stored;
    EXPECT_TRUE(properties.GetValue("text", stored));
    EXPECT_EQ(stored, "Bo");
}

TEST_F(TextEditTest, CharactersBeyondSixteenBitsComeAsTwoHalvesAndAreOneEntry) {
    // A face beyond the 16-bit range that the sample font has.
    constexpr int32_t smile = 0x1F600;
    ASSERT_GT(Width("\xF0\x9F\x98\x80", 20), Width("", 20));
    vg_TextEdit* field = Field();
    Char(0xD83D);
    Char(0xDE00);
    ASSERT_EQ(field->GetChars().size(), 1u);
    EXPECT_EQ(field->GetChars()[0].code, smile);
    EXPECT_EQ(field->GetText(), "\xF0\x9F\x98\x80");
    // Halves without their partner are dropped.
    Char(0xDE00);
    Char(0xD83D);
    Type("a");
    Char(0xD83D);
    Char(0xD83D);
    Type("b");
    EXPECT_EQ(field->GetText(),
              "\xF0\x9F\x98\x80"
              "ab");
}

TEST_F(TextEditTest, BackspaceAndDeleteTakeAWholeCharacterOfManyBytes) {
    vg_TextEdit* field = Field();
    for (const int32_t c : {int32_t{'Z'}, int32_t{'o'}, 0xE9, 0x20AC}) Char(c);  // "Zoé€"
    EXPECT_EQ(field->GetText(), "Zo\xC3\xA9\xE2\x82\xAC");
    Press(vk_keyBackspace);
    EXPECT_EQ(field->GetText(), "Zo\xC3\xA9");
    Key(kLeft);
    Key(kDelete);
    EXPECT_EQ(field->GetText(), "Zo");
}

TEST_F(TextEditTest, ATextGivenBeforeTheStartIsKeptForTheFont) {
    // As a module's description builds it: properties first, under the
    // storage root, shown and started later.
    auto made = Made(Props("text", "Zo\xC3\xA9"));
    EXPECT_TRUE(made->GetChars().empty());
    vk_Object* stored = scene.GetStorage().AddChild(std::move(made));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->IsStarted());
    auto* field = static_cast<vg_TextEdit*>(scene.GetOrigin().AddChild(stored->Detach()));
    ASSERT_TRUE(field->IsStarted());
    ASSERT_EQ(field->GetChars().size(), 3u);
    EXPECT_EQ(field->GetChars()[2].bytes, "\xC3\xA9");
    EXPECT_EQ(field->GetCaret(), 3);
    Step();
    EXPECT_EQ(field->GetText(), "Zo\xC3\xA9");
    EXPECT_TRUE(Pixels(*field) == Rendered("Zo\xC3\xA9", 20));
    Press(vk_keyBackspace);
    EXPECT_EQ(field->GetText(), "Zo");
}

TEST_F(TextEditTest, AGivenTextIsReadAsUtf8WithStrayBytesKeptOneByOne) {
    vg_TextEdit* field = Field();
    field->SetProperties(Props("text",
                               "A\xC3\xA9\xFF"
                               "B"));
    ASSERT_EQ(field->GetChars().size(), 4u);
    EXPECT_EQ(field->GetChars()[1].code, 0xE9);
    EXPECT_EQ(field->GetChars()[2].bytes, "\xFF");
    EXPECT_EQ(field->GetText(),
              "A\xC3\xA9\xFF"
              "B");
}

TEST_F(TextEditTest, TheFirstInputReplacesAHintButEnterTakesIt) {
    vk_DataTable hint = Props("text", "Player 1");
    hint.SetValue("clearonfirstinput", true);
    vg_TextEdit* field = Field(hint);
    // Enter, which also types a control character, keeps the hint.
    Press(vk_keyEnter);
    EXPECT_EQ(host.TakePosted(), (std::vector<std::string>{"field:enter"}));
    EXPECT_EQ(field->GetText(), "Player 1");
    Type("Bo");
    EXPECT_EQ(field->GetText(), "Bo");

    // Backspace on a new hint clears all of it.
    field->SetProperties(Props("text", "Player 2"));
    Press(vk_keyBackspace);
    EXPECT_EQ(field->GetText(), "");
    Type("Al");
    EXPECT_EQ(field->GetText(), "Al");
}

TEST_F(TextEditTest, TheCaretStandsAfterTheCharacterBeforeItOnTheWrappedLines) {
    vk_DataTable layout;
    layout.SetValue("align", 0);
    layout.SetValue("align_v", 0);
    vg_TextEdit* field = Field(layout);
    Step();
    EXPECT_FLOAT_EQ(field->GetCaretPos().x, 20 / 4 + 1);
    EXPECT_FLOAT_EQ(field->GetCaretPos().y, 25.0f);

    const int32_t word = FontFixture::Width(*Font("dejavu"), "abc");
    const int32_t space = FontFixture::Width(*Font("dejavu"), "abc ") - word;
    field->SetMaxWidth(word + space + word / 2);  // "abc " fits, "abc abc" does not
    Type("abc abc");
    Step();
    EXPECT_FLOAT_EQ(field->GetCaretPos().x, static_cast<float>(20 / 4 + word + 1));
    EXPECT_FLOAT_EQ(field->GetCaretPos().y, 45.0f);  // the second line
    // After the space at the break: the start of the second line.
    for (int i = 0; i < 3; ++i) Key(kLeft);
    Step();
    EXPECT_FLOAT_EQ(field->GetCaretPos().x, static_cast<float>(20 / 4 + 1));
    EXPECT_FLOAT_EQ(field->GetCaretPos().y, 45.0f);
    // Before the space: the end of the first line.
    Key(kLeft);
    Step();
    EXPECT_FLOAT_EQ(field->GetCaretPos().x, static_cast<float>(20 / 4 + word + 1));
    EXPECT_FLOAT_EQ(field->GetCaretPos().y, 25.0f);

    // Centred both ways, on one line: about the origin.
    field->SetMaxWidth(-1);
    vk_DataTable centred;
    centred.SetValue("align", 1);
    centred.SetValue("align_v", 1);
    field->SetProperties(centred);
    Key(kRight);  // after "abc "
    Step();
    const int32_t all = FontFixture::Width(*Font("dejavu"), "abc abc");
    EXPECT_FLOAT_EQ(field->GetCaretPos().x, static_cast<float>(-all / 2 + word + space + 1));
    EXPECT_FLOAT_EQ(field->GetCaretPos().y, -15.0f + 25.0f);
}

TEST_F(TextEditTest, TheCaretIsALineThatBlinksAndRestartsWithTheArrows) {
    vk_DataTable placed;
    placed.SetValue("pos_x", 100.0f);
    placed.SetValue("pos_y", 200.0f);
    vg_TextEdit* field = Field(placed);
    Type("ab");
    Step();
    auto caretLine = [&]() -> const vk_RecordingDevice::Submission* {
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        for (const auto& submission : device.submissions)
            if (submission.call.primitive == vk_Primitive::Lines) return &submission;
        return nullptr;
    };
    auto alpha = [](const vk_RecordingDevice::Submission& line) { return line.vertices[0].color >> 24; };
    const auto* line = caretLine();
    ASSERT_TRUE(line);
    ASSERT_EQ(line->vertices.size(), 2u);
    const vg_TextEdit::CaretPos at = field->GetCaretPos();
    EXPECT_FLOAT_EQ(line->vertices[0].x + line->call.world.m[3][0], 100.0f + at.x);
    EXPECT_FLOAT_EQ(line->vertices[0].y + line->call.world.m[3][1], 200.0f + at.y);
    EXPECT_FLOAT_EQ(line->vertices[0].y - line->vertices[1].y, 22.0f);  // 1.1 x the size
    EXPECT_EQ(alpha(*line), 255u);

    for (int i = 0; i < 44; ++i) Step();  // 0.7 s and more
    line = caretLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(alpha(*line), 0u);
    Key(kLeft);
    line = caretLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(alpha(*line), 255u);

    // Without a font: nothing drawn, nothing taken.
    field->Detach();
    vg_TextEdit* bare = Add(std::make_unique<vg_TextEdit>("bare"));
    Type("ab");
    EXPECT_EQ(bare->GetText(), "");
    EXPECT_FALSE(caretLine());
}

TEST_F(TextEditTest, TenThousandCharactersTypedNeverBreakIt) {
    vg_TextEdit* field = Field();
    vk_DataTable wide;
    wide.SetValue("maxchars", 10000);
    vg_TextEdit* roomy = Field(wide, "roomy");
    const int32_t mixed[] = {'x', 8, 0xD83D, 13, 0xDE00, 0xE9, 0, 27, 0xDFFF, -3, 0x110000, 9, ' '};
    for (int i = 0; i < 10000; ++i) {
        Char(mixed[i % std::size(mixed)]);
        if (i % 1000 == 0) Step();
    }
    Step();
    EXPECT_EQ(field->GetChars().size(), 40u);
    // 'x', 0xE9 and ' ' of every round of 13, and the byte -3 stands for.
    EXPECT_GT(roomy->GetChars().size(), 2000u);
    EXPECT_LE(roomy->GetChars().size(), 10000u);
    for (int i = 0; i < 3000; ++i) Press(vk_keyBackspace);
    Step();
    EXPECT_EQ(field->GetChars().size(), 0u);
    EXPECT_TRUE(field->GetTexture());
}

}  // namespace

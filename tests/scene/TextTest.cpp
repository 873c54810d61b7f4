/*
 * Checks how a text scene object turns its properties into a rendered texture and a drawn quad.
 * The fixture installs fonts and a one-row string table, adds texts under the scene origin, and
 * compares the pixels the device holds with what the font alone renders. The tests separate
 * properties that force a new texture (text, parameters, font, size, colours, shadow, outline)
 * from those that only move or tint the quad, and check when the texture is rebuilt, kept or
 * dropped. DrawnQuad and Press push a full draw or an input event through the scene, so both rely
 * on the fixture's shared device, render and script host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "assets/StringStore.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "scene/Text.h"
#include "support/FakeScriptHost.h"
#include "support/FontFixture.h"

namespace {

class TextTest : public ::testing::Test, public FontFixture {
protected:
    TextTest() {
        // The render target is sized before any font is installed or any text is added.
        render.Init(1024, 768);
        Install("dejavu", {"", "_b"});
        Install("other", {""});
        // The only row, "found", has the placeholders %1% and %2%, which param0 and param1 fill.
        // The tests use this key to tell text that is looked up apart from text shown raw.
        strings.LoadTableFromText("test", "<strings><table>"
                                          "<row><id>found</id><text>Found %1% of %2%</text></row>"
                                          "</table></strings>");
    }

    // Properties are set before the text is attached, so it renders when it is attached under the
    // origin. The scene owns the object, and the returned pointer is only a view of it.
    vk_Text* Add(const vk_DataTable& properties) {
        auto text = std::make_unique<vk_Text>();
        text->SetProperties(properties);
        return static_cast<vk_Text*>(scene.GetOrigin().AddChild(std::move(text)));
    }

    // A raw text "Hello" at (100, 200) in the sample font, with extra properties.
    vk_Text* AddHello(const std::function<void(vk_DataTable&)>& more = {}) {
        vk_DataTable properties;
        properties.SetValue("res", "assets/fonts/dejavu");
        properties.SetValue("text", "Hello");
        properties.SetValue("disprawtext", true);
        properties.SetValue("pos_x", 100.0f);
        properties.SetValue("pos_y", 200.0f);
        // The callback runs last, so a test can override any of the values above, such as "text".
        if (more) more(properties);
        return Add(properties);
    }

    // The screen rectangle (left, top, right, bottom) of the one quad drawn.
    std::vector<float> DrawnQuad() {
        // Earlier submissions are cleared so that the count check below sees only this frame.
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        // Zero submissions (for example, when there is no texture) or more than one give an empty
        // vector, which the tests compare against.
        if (device.submissions.size() != 1) return {};
        const auto& quad = device.submissions[0];
        // These sentinels are replaced by the first real vertex on every side.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const vk_DeviceVertex& v : quad.vertices) {
            // Vertices are local to the quad, and the translation row of the world matrix moves
            // them to the screen. For example, a vertex at x -25 with a translation of 100 lands
            // at 75.
            const float x = v.x + quad.call.world.m[3][0], y = v.y + quad.call.world.m[3][1];
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        return {left, top, right, bottom};
    }

    // The pixels of the text's texture, as the device holds them.
    static Picture Pixels(const vk_Text& text) { return HeldPixels(text.GetTexture()); }

    // What the font alone renders for the string.
    Picture Expected(const std::string& shown, int32_t maxWidth = -1, const vk_TextStyle& style = {}) {
        // This renders through the fixture directly rather than through a vk_Text, so it is the
        // reference image that a text's texture must match.
        return Render(*Font("dejavu"), shown, maxWidth, style);
    }

    // Presses the button at (x, y): true when the object's "event_mdown" was posted.
    bool Press(float x, float y) {
        // Earlier posts are cleared so that TakeOnly judges only what this press caused.
        host.posted.clear();
        scene.HandleInput({vk_InputKind::ButtonDown, 0, 0, x, y, 0});
        return host.TakeOnly("down");
    }

    // Members are built in declaration order, so the host exists before the scene. Render takes
    // the device from the base, which is constructed first. They are destroyed in reverse order,
    // so the scene and its texts go before the render they draw with.
    FakeScriptHost host;
    vk_StringStore strings;
    vk_Render_Impl render{device, nullptr};
    vk_Scene scene;
};

TEST_F(TextTest, QuadIsPlacedByTheAlignmentWhileTheHitAreaStaysCentred) {
    // Each case pairs align and align_v with the quad's expected corner: 0 is left or top, 1 is
    // centre, 2 is right or bottom. For example, align 2 gives left = 100 - w, so the quad ends
    // exactly at the origin.
    const struct Case {
        int32_t align, alignV;
        float left, top;  // of the quad, relative to the origin, in texture widths and heights
    } cases[] = {
        {1, 1, -0.5f, -0.5f}, {0, 1, 0.0f, -0.5f}, {2, 1, -1.0f, -0.5f},
        {1, 0, -0.5f, 0.0f},  {1, 2, -0.5f, -1.0f}, {0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        vk_Text* text = AddHello([&](vk_DataTable& p) {
            p.SetValue("align", c.align);
            p.SetValue("align_v", c.alignV);
            p.SetValue("event_mdown", "down");
        });
        ASSERT_TRUE(text->GetTexture());
        const float w = text->GetTexture()->width, h = text->GetTexture()->height;
        // At the default font size of 20, one line in this font is 30 high.
        EXPECT_EQ(h, 30.0f);
        // The draw rectangle is always centred on the origin, whatever the alignment.
        const vk_Rect drawRect = text->GetDrawRect();
        EXPECT_EQ((std::vector<float>{drawRect.x, drawRect.y, drawRect.w, drawRect.h}),
                  (std::vector<float>{-w / 2, -h / 2, w, h}));
        const float left = 100.0f + c.left * w, top = 200.0f + c.top * h;
        EXPECT_EQ(DrawnQuad(), (std::vector<float>{left, top, left + w, top + h})) << c.align << " " << c.alignV;
        // The hit area is the texture's rectangle centred on the origin, whatever the alignment.
        EXPECT_TRUE(Press(100.0f - w / 2 + 1, 200.0f - h / 2 + 1)) << c.align << " " << c.alignV;
        // This point is one pixel past the centred rectangle's right edge. For align 0 it lies
        // inside the quad, yet it still misses.
        EXPECT_FALSE(Press(100.0f + w / 2 + 1, 200.0f)) << c.align << " " << c.alignV;
        // The text is detached so that the next case's text is the only one drawn and hit.
        text->Detach();
    }
}

TEST_F(TextTest, AlignmentAndRawFlagAloneDoNotRenderAgain) {
    // With the raw flag from AddHello, the key "found" is drawn as it stands.
    vk_Text* text = AddHello([](vk_DataTable& p) { p.SetValue("text", "found"); });
    const std::shared_ptr<vk_Texture> first = text->GetTexture();
    ASSERT_TRUE(first);
    EXPECT_EQ(Pixels(*text), Expected("found"));

    text->SetAlign(0);
    text->SetRawText(false);
    EXPECT_EQ(text->GetTexture(), first);
    // The quad follows the new alignment at once.
    EXPECT_EQ(DrawnQuad()[0], 100.0f);
    // The lines inside the texture and the text follow at the next refresh.
    text->Refresh();
    // Only the refresh builds a new texture, under a new shared_ptr.
    EXPECT_NE(text->GetTexture(), first);
    vk_TextStyle left;
    left.align = 0;
    // The text is no longer raw, so "found" is looked up with no parameters. The empty
    // placeholders leave "Found  of " with two spaces.
    EXPECT_EQ(Pixels(*text), Expected("Found  of ", -1, left));
}

TEST_F(TextTest, TextPropertiesRenderAgainWhileObjectPropertiesOnlyMoveOrTint) {
    vk_Text* text = AddHello();
    const struct Case {
        const char* property;
        std::function<void(vk_DataTable&, const char*)> set;
    } textProperties[] = {
        {"disprawtext", [](vk_DataTable& t, const char* p) { t.SetValue(p, false); }},
        {"maxwidth", [](vk_DataTable& t, const char* p) { t.SetValue(p, 10); }},
        {"text", [](vk_DataTable& t, const char* p) { t.SetValue(p, "Bye"); }},
        {"param0", [](vk_DataTable& t, const char* p) { t.SetValue(p, "x"); }},
        {"param4", [](vk_DataTable& t, const char* p) { t.SetValue(p, "x"); }},
        {"align", [](vk_DataTable& t, const char* p) { t.SetValue(p, 2); }},
        {"align_v", [](vk_DataTable& t, const char* p) { t.SetValue(p, 2); }},
        {"fontsize", [](vk_DataTable& t, const char* p) { t.SetValue(p, 24); }},
        {"fonttype", [](vk_DataTable& t, const char* p) { t.SetValue(p, 1); }},
        {"linespacing", [](vk_DataTable& t, const char* p) { t.SetValue(p, 2.0f); }},
        {"fontcolor_r", [](vk_DataTable& t, const char* p) { t.SetValue(p, 0.0f); }},
        {"display_shadow", [](vk_DataTable& t, const char* p) { t.SetValue(p, true); }},
        {"shadow_pos_x", [](vk_DataTable& t, const char* p) { t.SetValue(p, 2.0f); }},
        {"shadow_color_b", [](vk_DataTable& t, const char* p) { t.SetValue(p, 1.0f); }},
        {"shadow_aplha", [](vk_DataTable& t, const char* p) { t.SetValue(p, 0.5f); }},
        {"display_outline", [](vk_DataTable& t, const char* p) { t.SetValue(p, true); }},
        {"outline_color_g", [](vk_DataTable& t, const char* p) { t.SetValue(p, 1.0f); }},
        {"outline_size", [](vk_DataTable& t, const char* p) { t.SetValue(p, 3); }},
        {"outline_alpha", [](vk_DataTable& t, const char* p) { t.SetValue(p, 0.5f); }},
    };
    // Each change is applied alone to the same text, and comparing shared_ptr identity shows
    // whether a new texture was made.
    for (const Case& c : textProperties) {
        const std::shared_ptr<vk_Texture> before = text->GetTexture();
        vk_DataTable table;
        c.set(table, c.property);
        text->SetProperties(table);
        EXPECT_NE(text->GetTexture(), before) << c.property;
    }

    // Position, colour multiplier, alpha, scale and angle only affect how the quad is placed or
    // tinted, so the texture pointer stays the same.
    for (const char* property : {"pos_x", "color_r", "alp", "scale_x", "ang"}) {
        const std::shared_ptr<vk_Texture> before = text->GetTexture();
        vk_DataTable table;
        table.SetValue(property, 0.5f);
        text->SetProperties(table);
        EXPECT_EQ(text->GetTexture(), before) << property;
    }
    // A wrong kind converts nothing and renders nothing.
    const std::shared_ptr<vk_Texture> before = text->GetTexture();
    vk_DataTable wrong;
    // A table where an int is expected fails to convert and logs an error, and the old texture
    // stays.
    wrong.NewTable("fontsize");
    text->SetProperties(wrong);
    EXPECT_EQ(text->GetTexture(), before);
    EXPECT_TRUE(log.Contains("Error: Can not convert a value of 'fontsize' (Data_Table) to Data_Int"));
}

TEST_F(TextTest, FontColourRecoloursThePixelsWhileTheColourMultiplierTints) {
    vk_Text* text = AddHello();
    vk_DataTable tint;
    tint.SetValue("color_r", 0.25f);
    text->SetProperties(tint);
    device.submissions.clear();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();
    ASSERT_EQ(device.submissions.size(), 1u);
    // The multiplier reaches only the vertex colour: red 0.25, with the other channels left at 1.
    EXPECT_EQ(device.submissions[0].vertices[0].color, vk_PackColor(0.25f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Pixels(*text), Expected("Hello"));  // the texture itself is still white

    vk_DataTable recolour;
    // The font colour, unlike the multiplier, is baked into the pixels. The result matches the
    // font rendering with red 0.
    recolour.SetValue("fontcolor_r", 0.0f);
    text->SetProperties(recolour);
    vk_TextStyle cyan;
    cyan.red = 0.0f;
    EXPECT_EQ(Pixels(*text), Expected("Hello", -1, cyan));
}

TEST_F(TextTest, KeysAreLookedUpWithTheirParametersUnlessShownRaw) {
    vk_Text* text = AddHello([](vk_DataTable& p) {
        p.SetValue("disprawtext", false);
        p.SetValue("text", "found");
        // param0 and param1 fill %1% and %2%, which gives "Found 3 of 7".
        p.SetValue("param0", "3");
        p.SetValue("param1", "7");
    });
    EXPECT_EQ(Pixels(*text), Expected("Found 3 of 7"));
    vk_DataTable written;
    text->GetProperties(written, false);
    std::string key, param0;
    written.GetValue("text", key);
    written.GetValue("param0", param0);
    EXPECT_EQ(key, "found");  // the key, not the text shown
    EXPECT_EQ(param0, "3");

    // The same text and parameters again render nothing; any change renders.
    const std::shared_ptr<vk_Texture> shown = text->GetTexture();
    // A key and parameters equal to the current ones keep the same texture.
    text->SetText("found", "3", "7");
    EXPECT_EQ(text->GetTexture(), shown);
    // A changed parameter renders again, and the new pixels show it.
    text->SetText("found", "4", "7");
    EXPECT_EQ(Pixels(*text), Expected("Found 4 of 7"));
    // The sixth argument sets the fifth parameter, which was empty before, so it counts as a
    // change even though the string has no %5%.
    text->SetText("found", "4", "7", "", "", "extra");
    EXPECT_NE(text->GetTexture(), shown);

    // Raw: the key itself, parameters ignored. An unknown key shows itself too.
    vk_DataTable raw;
    raw.SetValue("disprawtext", true);
    text->SetProperties(raw);
    EXPECT_EQ(Pixels(*text), Expected("found"));
    text->SetRawText(false);
    text->SetText("no_such_key");
    EXPECT_EQ(Pixels(*text), Expected("no_such_key"));
}

TEST_F(TextTest, WidthSizeAndFontSettersRenderAgain) {
    vk_Text* text = AddHello([](vk_DataTable& p) { p.SetValue("text", "aaa bbb ccc ddd"); });
    // Both 0 and -1 leave the string on one line, so the height stays 30.
    for (int32_t maxWidth : {0, -1}) {
        text->SetMaxWidth(maxWidth);
        EXPECT_EQ(text->GetTexture()->height, 30.0f) << maxWidth;
    }
    // A width of 60 wraps the four words onto several lines, so the height exceeds 50, well beyond
    // the single line's 30.
    text->SetMaxWidth(60);
    EXPECT_EQ(Pixels(*text), Expected("aaa bbb ccc ddd", 60));
    EXPECT_GT(text->GetTexture()->height, 50.0f);
    // The width is reset first so that size 40 is measured on one line: 30 for size 20 scales to
    // 60.
    text->SetMaxWidth(-1);
    text->SetFontSize(40);
    EXPECT_EQ(text->GetFontSize(), 40);
    EXPECT_EQ(text->GetTexture()->height, 60.0f);

    // Another font through "res": the text reloads it and renders with it.
    vk_DataTable other;
    other.SetValue("res", "assets/fonts/other");
    text->SetProperties(other);
    ASSERT_TRUE(text->GetMainResource());
    EXPECT_EQ(text->GetMainResource()->name, "assets/fonts/other");
    EXPECT_TRUE(text->GetTexture());

    // A display mode change renders again.
    const std::shared_ptr<vk_Texture> before = text->GetTexture();
    // A display mode change on the origin reaches the text below it.
    scene.GetOrigin().OnDisplayModeChanged(true);
    EXPECT_NE(text->GetTexture(), before);
}

TEST_F(TextTest, FontAndTextureAreHeldOnlyWhileStarted) {
    vk_Text* text = AddHello();
    ASSERT_TRUE(text->GetMainResource());
    ASSERT_TRUE(text->GetTexture());
    // Moving the text under storage stops it. The font and texture are released, and the draw
    // rectangle shrinks to width 0.
    scene.GetStorage().AddChild(text);
    EXPECT_FALSE(text->IsStarted());
    EXPECT_FALSE(text->GetMainResource());
    EXPECT_FALSE(text->GetTexture());
    EXPECT_EQ(text->GetDrawRect().w, 0.0f);
    // Back under the origin, the text starts again and renders the same pixels from scratch.
    scene.GetOrigin().AddChild(text);
    EXPECT_TRUE(text->GetTexture());
    EXPECT_EQ(Pixels(*text), Expected("Hello"));
}

TEST_F(TextTest, MissingFontLeavesTheTextInvisibleAndUnhittable) {
    // The log is cleared so that the single expected line is the only one.
    log.lines.clear();
    vk_Text* text = AddHello([](vk_DataTable& p) {
        p.SetValue("res", "assets/fonts/none");
        p.SetValue("event_mdown", "down");
    });
    EXPECT_FALSE(text->GetMainResource());
    EXPECT_FALSE(text->GetTexture());
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "Error: font assets/fonts/none could not find \"assets/fonts/none\" file to load!"});
    // With no texture, nothing is submitted, so DrawnQuad returns an empty vector.
    EXPECT_TRUE(DrawnQuad().empty());
    EXPECT_TRUE(device.submissions.empty());
    // The text cannot be hit, even at its own origin.
    EXPECT_FALSE(Press(100.0f, 200.0f));
    text->Refresh();  // nothing to render with
    EXPECT_FALSE(text->GetTexture());
}

TEST_F(TextTest, EveryPropertyIsWrittenBackAndDefaultsComeBackOnReset) {
    vk_Text* text = AddHello();
    vk_DataTable defaults;
    text->GetProperties(defaults, false);
    int32_t maxWidth = 0, align = 0, alignV = 0, fontSize = 0, outlineSize = 0;
    bool raw = false;
    defaults.GetValue("maxwidth", maxWidth);
    defaults.GetValue("align", align);
    defaults.GetValue("align_v", alignV);
    defaults.GetValue("fontsize", fontSize);
    defaults.GetValue("outline_size", outlineSize);
    defaults.GetValue("disprawtext", raw);
    // The defaults are no width limit (-1), centred alignment both ways (1), font size 20 and
    // outline size 1.
    EXPECT_EQ((std::vector<int32_t>{maxWidth, align, alignV, fontSize, outlineSize}),
              (std::vector<int32_t>{-1, 1, 1, 20, 1}));
    // Raw is true only because AddHello set it. ResetDefaults below turns it off.
    EXPECT_TRUE(raw);

    vk_DataTable set;
    set.SetValue("maxwidth", 300);
    set.SetValue("param2", "p2");
    set.SetValue("fonttype", 1);
    set.SetValue("linespacing", 1.25f);
    set.SetValue("fontcolor_g", 0.5f);
    set.SetValue("display_shadow", true);
    set.SetValue("shadow_pos_y", -3.0f);
    set.SetValue("shadow_color_r", 0.75f);
    set.SetValue("shadow_aplha", 0.25f);
    set.SetValue("display_outline", true);
    set.SetValue("outline_color_b", 0.5f);
    set.SetValue("outline_size", 4);
    set.SetValue("outline_alpha", 0.125f);
    text->SetProperties(set);
    vk_DataTable written;
    text->GetProperties(written, true);
    // Each value set comes back with the same type and the same string form, so nothing is lost in
    // a round trip.
    for (const auto& [name, value] : set) {
        const vk_Data* back = written.Find(name);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->GetType(), value->GetType()) << name;
        EXPECT_EQ(back->GetString(), value->GetString()) << name;
    }
    float drawHeight = 0.0f;
    written.GetValue("draw_height", drawHeight);
    // The true flag adds derived values such as draw_height, which equals the current texture's
    // height.
    EXPECT_EQ(drawHeight, text->GetTexture()->height);

    text->ResetDefaults();
    EXPECT_EQ(text->GetMaxWidth(), -1);
    EXPECT_FALSE(text->GetRawText());
    EXPECT_EQ(text->GetTypeName(), "text");
}

}  // namespace

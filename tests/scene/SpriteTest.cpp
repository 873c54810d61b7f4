/*
 * Tests sprites. A "res" shown at frame 0 loads a plain picture and any other frame loads a frame
 * atlas. The hit area follows the current frame unless an input rectangle was given, and without
 * one it tests single pixels, so transparent ones miss. A sprite holds its texture only while it
 * is started, and swaps it when "res" changes. It draws as one textured, coloured quad, and its
 * "frame" property converts and logs like the base properties. The fixture writes the picture,
 * atlas page and atlas description files before each test and sets the renderer to 1024 × 768.
 */
#include <gtest/gtest.h>

#include "render/FrameTexture.h"
#include "render/Render.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/FakeScriptHost.h"
#include "support/ImageFixtures.h"

namespace {

// Shows the input rectangle, which only the object itself can see.
class ProbeSprite : public vk_Sprite {
public:
    // Exposes the rectangle the object uses for hits, whether it came from the frame or was given
    // explicitly.
    vk_Rect InputRect() const { return inputRect; }
};

// Flattens a rectangle so it can be compared with a plain list.
std::vector<float> Values(const vk_Rect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }

class SpriteTest : public ::testing::Test, public TextureFixture {
protected:
    SpriteTest() {
        render.Init(1024, 768);
        // A 3 x 2 picture, opaque but for its top-left pixel.
        std::vector<uint8_t> pixels = Fill(3, 2, {200, 100, 50, 255});
        // The picture has 4 channels, so index 3 is the first pixel's alpha. Setting it to 0 makes
        // the top-left pixel transparent.
        pixels[3] = 0;
        folder.Write("assets/pic.png", MakePng(3, 2, 4, pixels));
        folder.Write("assets/other.png", MakePng(6, 4, 4, Fill(6, 4, {0, 0, 0, 255})));
        // An atlas of two frames cut from one opaque page: 4 x 4 anchored at its
        // centre, and 4 x 2 anchored at its top-left corner.
        folder.Write("assets/page.png", MakePng(8, 4, 4, Fill(8, 4, {9, 9, 9, 255})));
        folder.Write("assets/atlas.xml",
                     "<frametexture>"
                     "<frame texture=\"page\" left=\"0\" top=\"0\" widht=\"4\" height=\"4\" x=\"2\" y=\"2\"/>"
                     "<frame texture=\"page\" left=\"4\" top=\"0\" widht=\"4\" height=\"2\" x=\"0\" y=\"0\"/>"
                     "</frametexture>");
    }

    // Properties are applied before attaching. With underOrigin false the sprite goes to storage
    // and is not started.
    template <class T = vk_Sprite>
    T* Add(vk_DataTable& properties, bool underOrigin = true) {
        auto sprite = std::make_unique<T>();
        sprite->SetProperties(properties);
        vk_Object& parent = underOrigin ? scene.GetOrigin() : scene.GetStorage();
        return static_cast<T*>(parent.AddChild(std::move(sprite)));
    }

    // Presses the button at (x, y): true when the object's "event_mdown" was posted.
    bool Press(float x, float y) {
        host.posted.clear();
        scene.HandleInput({vk_InputKind::ButtonDown, 0, 0, x, y, 0});
        return host.TakeOnly("down");
    }

    FakeScriptHost host;
    // device comes from the base class, and bases are initialized before members, so it exists
    // when this member is built.
    vk_Render_Impl render{device, nullptr};
    vk_Scene scene;
};

TEST_F(SpriteTest, FrameZeroLoadsAPlainPictureAndAnyOtherFrameAnAtlas) {
    struct Case {
        const char* res;
        int32_t frame;
        bool atlas;
        std::vector<float> drawRect;
        std::vector<std::string> log;
    } cases[] = {
        {"assets/pic", 0, false, {-1.5f, -1.0f, 3.0f, 2.0f}, {}},
        {"assets/atlas", 1, true, {0.0f, 0.0f, 4.0f, 2.0f}, {}},
        // An atlas shown at frame 0 is looked up as a picture, once, and shows nothing.
        {"assets/atlas", 0, false, {0.0f, 0.0f, 0.0f, 0.0f}, {"Error: texture could not find \"assets/atlas\" file!"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        vk_DataTable properties;
        properties.SetValue("res", c.res);
        properties.SetValue("frame", c.frame);
        vk_Sprite* sprite = Add(properties);
        auto texture = std::dynamic_pointer_cast<vk_Texture>(sprite->GetMainResource());
        // A texture exists for the atlas case, or whenever nothing was logged.
        EXPECT_EQ(texture != nullptr, c.atlas || c.log.empty()) << c.res << " " << c.frame;
        EXPECT_EQ(dynamic_cast<vk_FrameTexture*>(texture.get()) != nullptr, c.atlas) << c.res << " " << c.frame;
        EXPECT_EQ(Values(sprite->GetDrawRect()), c.drawRect) << c.res << " " << c.frame;
        EXPECT_EQ(log.lines, c.log) << c.res << " " << c.frame;
        // Each case removes its sprite so that the next starts from a bare origin.
        sprite->Detach();
    }
}

TEST_F(SpriteTest, HitAreaFollowsTheFrameUnlessAnInputRectangleIsGiven) {
    vk_DataTable properties;
    properties.SetValue("res", "assets/atlas");
    properties.SetValue("frame", 1);
    properties.SetValue("pos_x", 100.0f);
    properties.SetValue("pos_y", 100.0f);
    properties.SetValue("event_mdown", "down");
    auto* sprite = Add<ProbeSprite>(properties);
    // Frame 1 is at (100, 100), so its hit area is x 100..104 by y 100..102. (103, 101) is inside
    // and (99, 99) is not.
    EXPECT_EQ(Values(sprite->InputRect()), (std::vector<float>{0.0f, 0.0f, 4.0f, 2.0f}));
    EXPECT_TRUE(Press(103.0f, 101.0f));
    EXPECT_FALSE(Press(99.0f, 99.0f));

    vk_DataTable frameZero;
    frameZero.SetValue("frame", 0);
    sprite->SetProperties(frameZero);
    // Atlas frame 0 is 4 × 4 and centred, spanning -2..2, i.e. 98..102 on the canvas, so the two
    // probes swap results.
    EXPECT_EQ(Values(sprite->InputRect()), (std::vector<float>{-2.0f, -2.0f, 4.0f, 4.0f}));
    EXPECT_TRUE(Press(99.0f, 99.0f));
    EXPECT_FALSE(Press(103.0f, 101.0f));

    // An explicit rectangle stays where it was put, whatever the frame.
    vk_DataTable explicitRect;
    explicitRect.SetValue("inputrect_init", true);
    explicitRect.SetValue("inputrect_x", 10.0f);
    explicitRect.SetValue("inputrect_y", 10.0f);
    explicitRect.SetValue("inputrect_w", 5.0f);
    explicitRect.SetValue("inputrect_h", 5.0f);
    explicitRect.SetValue("frame", 1);
    sprite->SetProperties(explicitRect);
    // The given rectangle maps to 110..115, and setting frame 1 in the same table does not move
    // it.
    EXPECT_EQ(Values(sprite->InputRect()), (std::vector<float>{10.0f, 10.0f, 5.0f, 5.0f}));
    EXPECT_TRUE(Press(112.0f, 112.0f));
    EXPECT_FALSE(Press(103.0f, 101.0f));
}

TEST_F(SpriteTest, HitIsPixelAccurateWithoutAnInputRectangle) {
    vk_DataTable properties;
    properties.SetValue("res", "assets/pic");
    properties.SetValue("pos_x", 50.0f);
    properties.SetValue("pos_y", 50.0f);
    properties.SetValue("event_mdown", "down");
    vk_Sprite* sprite = Add(properties);
    // The picture covers 48.5 .. 51.5 x 49 .. 51; its top-left pixel is transparent.
    EXPECT_FALSE(Press(48.7f, 49.2f));
    // x 49.7 lies in the second column, which is opaque.
    EXPECT_TRUE(Press(49.7f, 49.2f));
    EXPECT_TRUE(Press(51.3f, 50.8f));
    EXPECT_FALSE(Press(51.7f, 50.8f));

    vk_DataTable explicitRect;
    explicitRect.SetValue("inputrect_init", true);
    explicitRect.SetValue("inputrect_x", -1.5f);
    explicitRect.SetValue("inputrect_y", -1.0f);
    explicitRect.SetValue("inputrect_w", 3.0f);
    explicitRect.SetValue("inputrect_h", 2.0f);
    sprite->SetProperties(explicitRect);
    // An explicit rectangle replaces the pixel test, so the transparent pixel now counts.
    EXPECT_TRUE(Press(48.7f, 49.2f));

    // Without a texture only an explicit rectangle can be hit: a plain one has none.
    vk_DataTable missing;
    missing.SetValue("res", "assets/none");
    missing.SetValue("pos_x", 200.0f);
    missing.SetValue("pos_y", 200.0f);
    missing.SetValue("event_mdown", "down");
    // "assets/none" is never written, so this sprite has no texture.
    Add(missing);
    EXPECT_FALSE(Press(200.0f, 200.0f));
}

TEST_F(SpriteTest, HoldsItsTextureOnlyWhileStarted) {
    vk_DataTable properties;
    properties.SetValue("res", "assets/pic");
    // Added to storage, so it is not started and should load nothing yet.
    vk_Sprite* sprite = Add(properties, false);
    EXPECT_FALSE(sprite->IsStarted());
    EXPECT_FALSE(sprite->GetMainResource());
    EXPECT_FALSE(cache.FindCached("assets/pic"));

    // Moving it under the started origin loads the picture, and the cache holds the same resource.
    scene.GetOrigin().AddChild(sprite);
    ASSERT_TRUE(sprite->GetMainResource());
    EXPECT_EQ(sprite->GetMainResource(), cache.FindCached("assets/pic"));

    // A new "res" of a started sprite is loaded at once and the old picture let go.
    vk_DataTable other;
    other.SetValue("res", "assets/other");
    sprite->SetProperties(other);
    EXPECT_EQ(sprite->GetMainResource(), cache.FindCached("assets/other"));
    EXPECT_FALSE(cache.FindCached("assets/pic"));
    // The 6 × 4 picture is centred: -3..3 by -2..2.
    EXPECT_EQ(Values(sprite->GetDrawRect()), (std::vector<float>{-3.0f, -2.0f, 6.0f, 4.0f}));

    // Moving it back to storage stops it, and the cache keeps nothing for it.
    scene.GetStorage().AddChild(sprite);
    EXPECT_FALSE(sprite->IsStarted());
    EXPECT_FALSE(sprite->GetMainResource());
    EXPECT_FALSE(cache.FindCached("assets/other"));
}

TEST_F(SpriteTest, DrawsItsFrameAsOneColouredQuad) {
    // The device only takes power-of-two sizes.
    device.powerOfTwoOnly = true;  // 3 x 2 is made 4 x 2: the quad uses the picture's part
    vk_DataTable properties;
    properties.SetValue("res", "assets/pic");
    properties.SetValue("pos_x", 100.0f);
    properties.SetValue("pos_y", 50.0f);
    properties.SetValue("alp", 0.5f);
    properties.SetValue("color_r", 0.25f);
    vk_Sprite* sprite = Add(properties);
    vk_DataTable missing;
    missing.SetValue("res", "assets/none");
    Add(missing);

    // Drops submissions made before this frame, so only this frame's draw is counted.
    device.submissions.clear();
    render.BeginDraw();
    scene.Draw(render);
    render.EndDraw();

    // One quad: the sprite without a texture submits nothing.
    ASSERT_EQ(device.submissions.size(), 1u);
    const auto& quad = device.submissions[0];
    auto texture = std::dynamic_pointer_cast<vk_Texture>(sprite->GetMainResource());
    EXPECT_EQ(quad.call.texture, texture->GetDeviceTexture(0));
    // Two triangles over the four corners, sharing vertices 1 and 2.
    EXPECT_EQ(quad.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
    // Centred on (100, 50), in canvas space.
    const std::vector<std::vector<float>> expected = {{98.5f, 49.0f, 0.0f, 0.0f},
                                                      {101.5f, 49.0f, 0.75f, 0.0f},
                                                      {98.5f, 51.0f, 0.0f, 1.0f},
                                                      {101.5f, 51.0f, 0.75f, 1.0f}};
    ASSERT_EQ(quad.vertices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const vk_DeviceVertex& v = quad.vertices[i];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.u, v.v}), expected[i]) << i;
        // Own alpha 0.5 and red 0.25; the unset channels stay 1.
        EXPECT_EQ(v.color, vk_PackColor(0.25f, 1.0f, 1.0f, 0.5f)) << i;
    }
}

TEST_F(SpriteTest, FramePropertyIsWrittenAndConvertedLikeTheBaseProperties) {
    vk_DataTable properties;
    properties.SetValue("res", "assets/atlas");
    properties.SetValue("frame", "1");  // module files give every value as text
    vk_Sprite* sprite = Add(properties);
    EXPECT_EQ(sprite->GetFrame(), 1);
    // "spr" is the type name these sprites report.
    EXPECT_EQ(sprite->GetTypeName(), "spr");

    vk_DataTable wrong;
    wrong.NewTable("frame");
    // A table cannot become an int: the error is logged and the frame keeps 1.
    sprite->SetProperties(wrong);
    EXPECT_EQ(sprite->GetFrame(), 1);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Error: Can not convert a value of 'frame' (Data_Table) to Data_Int"});

    vk_DataTable out;
    // With the draw size requested, the frame is written as an int next to atlas frame 1's size of
    // 4 × 2.
    sprite->GetProperties(out, true);
    ASSERT_TRUE(out.Find("frame"));
    EXPECT_EQ(out.Find("frame")->GetType(), vk_DataType::Int);
    EXPECT_EQ(out.Find("frame")->GetInt(), 1);
    EXPECT_EQ(out.Find("draw_width")->GetFloat(), 4.0f);
    EXPECT_EQ(out.Find("draw_height")->GetFloat(), 2.0f);
}

}  // namespace

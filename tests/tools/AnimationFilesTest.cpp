// The animation file writers, and the sample game's animations and pointer
// shapes as the art tool writes them. Frame textures are read by the engine's
// own loader; the animation files by a reader that follows the formats'
// reading rules (the first "function" and every sibling after it, the
// carrying over of a picture's previous appearance), so that what the writer
// leaves out is checked to come back as it was meant.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "render/FrameTexture.h"
#include "support/ImageFixtures.h"
#include "varnok-art/AnimatedArt.h"
#include "varnok-art/AnimationFiles.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------------------
// Readers, by the formats' rules

struct FrameAnimation {
    std::string frameTexture;
    std::vector<vk_FrameAnimFunction> functions;
};

std::optional<FrameAnimation> ReadFrameAnimation(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    if (!root || !root->Attribute("type", "frame")) return std::nullopt;
    FrameAnimation animation;
    animation.frameTexture = root->Attribute("frame_texture") ? root->Attribute("frame_texture") : "";
    for (const tinyxml2::XMLElement* f = root->FirstChildElement("function"); f; f = f->NextSiblingElement()) {
        vk_FrameAnimFunction function;
        function.name = f->Attribute("name") ? f->Attribute("name") : "";
        function.frametime = f->IntAttribute("frametime", -1);
        function.loop = f->IntAttribute("loop") == 1;
        function.alpha = f->Attribute("alpha") && f->IntAttribute("alpha") == 1;
        for (const tinyxml2::XMLElement* frame = f->FirstChildElement("frame"); frame;
             frame = frame->NextSiblingElement())
            function.frames.push_back(frame->IntAttribute("idx", -1));
        animation.functions.push_back(function);
    }
    return animation;
}

struct FlashAnimation {
    bool hasType = false;
    bool hasVersion = false;
    float fps = 0.0f;
    int loop = 0;
    int loopFrame = 0;
    vk_FlashState global;
    std::vector<vk_FlashObject> objects;
    std::vector<std::vector<vk_FlashPlacement>> frames;
};

// Overwrites the fields of `state` that the element gives.
void ReadState(const tinyxml2::XMLElement& element, vk_FlashState& state, bool withFrameAndBlend) {
    for (const auto& field : vk_flashStateFields)
        if (element.Attribute(field.name)) state.*field.member = element.FloatAttribute(field.name);
    if (!withFrameAndBlend) return;
    if (element.Attribute("frame")) state.frame = element.IntAttribute("frame");
    if (element.Attribute("blendmode")) state.blendmode = element.IntAttribute("blendmode");
}

std::optional<FlashAnimation> ReadFlashAnimation(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    if (!root) return std::nullopt;
    FlashAnimation animation;
    animation.hasType = root->Attribute("type") != nullptr;
    animation.hasVersion = root->Attribute("version") != nullptr;
    animation.fps = root->FloatAttribute("fps");
    animation.loop = root->IntAttribute("loop");
    animation.loopFrame = root->IntAttribute("loop_frame", 0);
    ReadState(*root, animation.global, false);
    if (const tinyxml2::XMLElement* objects = root->FirstChildElement("objects"))
        for (const tinyxml2::XMLElement* o = objects->FirstChildElement("object"); o;
             o = o->NextSiblingElement("object"))
            animation.objects.push_back({o->Attribute("res") ? o->Attribute("res") : "",
                                         o->Attribute("type") ? o->Attribute("type") : "", o->FloatAttribute("w"),
                                         o->FloatAttribute("h"), o->Attribute("id") ? o->Attribute("id") : ""});
    std::vector<vk_FlashState> running(animation.objects.size());
    if (const tinyxml2::XMLElement* frames = root->FirstChildElement("frames"))
        for (const tinyxml2::XMLElement* f = frames->FirstChildElement("frame"); f;
             f = f->NextSiblingElement("frame")) {
            std::vector<vk_FlashPlacement> frame;
            for (const tinyxml2::XMLElement* o = f->FirstChildElement("object"); o;
                 o = o->NextSiblingElement("object")) {
                vk_FlashPlacement placement;
                placement.object = o->IntAttribute("id", -1);
                if (placement.object < 0 || static_cast<size_t>(placement.object) >= running.size()) continue;
                vk_FlashState& state = running[static_cast<size_t>(placement.object)];
                ReadState(*o, state, true);
                placement.state = state;
                frame.push_back(placement);
            }
            animation.frames.push_back(frame);
        }
    return animation;
}

void ExpectSameState(const vk_FlashState& read, const vk_FlashState& written) {
    constexpr float near = 1e-4f;
    EXPECT_NEAR(read.alp, written.alp, near);
    EXPECT_NEAR(read.m00, written.m00, near);
    EXPECT_NEAR(read.m10, written.m10, near);
    EXPECT_NEAR(read.m01, written.m01, near);
    EXPECT_NEAR(read.m11, written.m11, near);
    EXPECT_NEAR(read.pos_x, written.pos_x, near);
    EXPECT_NEAR(read.pos_y, written.pos_y, near);
    EXPECT_NEAR(read.color_r, written.color_r, near);
    EXPECT_NEAR(read.color_g, written.color_g, near);
    EXPECT_NEAR(read.color_b, written.color_b, near);
    EXPECT_EQ(read.frame, written.frame);
    EXPECT_EQ(read.blendmode, written.blendmode);
}

// Where the point (x, y) of a picture lands under an appearance's state.
std::pair<float, float> Map(const vk_FlashState& s, float x, float y) {
    return {x * s.m00 + y * s.m10 + s.pos_x, x * s.m01 + y * s.m11 + s.pos_y};
}

// ---------------------------------------------------------------------------
// The writers

TEST(AnimationFilesTest, FrameAnimationsAndAtlasesReadBackAsWritten) {
    const vk_FrameAnimDescription written{"walk_frames",
                                          {{"walk", 120, true, true, {3, 5, 7}}, {"stand", 1000, false, false, {0}}}};
    const std::string xml = vk_FrameAnimationXml(written);
    const auto read = ReadFrameAnimation(xml);
    ASSERT_TRUE(read) << xml;
    EXPECT_EQ(read->frameTexture, "walk_frames");
    ASSERT_EQ(read->functions.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(written.functions[i].name);
        EXPECT_EQ(read->functions[i].name, written.functions[i].name);
        EXPECT_EQ(read->functions[i].frametime, written.functions[i].frametime);
        EXPECT_EQ(read->functions[i].loop, written.functions[i].loop);
        EXPECT_EQ(read->functions[i].alpha, written.functions[i].alpha);
        EXPECT_EQ(read->functions[i].frames, written.functions[i].frames);
    }
    // Without cross-fade the attribute is left out; the reader takes that as "no".
    EXPECT_EQ(xml.find("alpha=\"0\""), std::string::npos) << xml;

    // The atlas goes through the engine's own reader.
    TextureFixture fixture;
    const vk_FrameTextureDescription atlas{{{"page", 2, 1, 3, 2, 1, 2, {}}, {"page", 0, 0, 2, 4, 0, 4, 7}}};
    fixture.folder.Write("assets/atlas/walk.xml", vk_FrameTextureXml(atlas));
    fixture.folder.Write("assets/atlas/page.png", MakePng(8, 4, 4, Fill(8, 4, {50, 50, 50, 255})));
    auto texture = std::dynamic_pointer_cast<vk_FrameTexture>(fixture.cache.GetFrameTexture("assets/atlas/walk"));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->frames.size(), 2u);
    EXPECT_TRUE(fixture.log.lines.empty()) << fixture.log.lines.front();
    const vk_FrameTexture::SFrame& first = texture->frames[0];
    EXPECT_EQ(std::vector<float>({first.left, first.top, first.width, first.height, first.x, first.y}),
              std::vector<float>({2, 1, 3, 2, 1, 2}));
    ASSERT_TRUE(first.page);
    EXPECT_EQ(first.page->width, 8.0f);
    EXPECT_EQ(texture->FindFrame(7), &texture->frames[1]);  // the alias
}

TEST(AnimationFilesTest, VectorAnimationsListOnlyWhatChangedAndReadBackWhole) {
    vk_FlashAnimDescription written;
    written.fps = 10.0f;
    written.loop = 1;
    written.loopFrame = 2;
    written.global.pos_x = -5.0f;
    written.global.color_g = 0.5f;
    written.objects = {{"body", "texture", 100.0f, 50.0f, "body"}, {"arm", "frametexture", 20.0f, 8.0f, "arm"}};
    vk_FlashState moved;
    moved.pos_x = 10.0f;
    vk_FlashState faded = moved;
    faded.alp = 0.25f;
    faded.blendmode = 2;
    faded.frame = 3;
    const vk_FlashState turned = vk_FlashState::Turned(kPi / 6.0f, 2.0f, 4.0f, 30.0f, 40.0f);
    written.frames = {{{0, {}}, {1, turned}},  // the body's first appearance is the identity
                      {{0, moved}, {1, turned}},
                      {{1, turned}, {0, faded}},  // order within a frame is kept
                      {{0, faded}},
                      {{0, vk_FlashState{}}, {1, vk_FlashState{}}}};  // back to the identity
    const std::string xml = vk_FlashAnimationXml(written);
    const auto read = ReadFlashAnimation(xml);
    ASSERT_TRUE(read) << xml;

    // The engine knows this kind by "version" and "fps" with no "type".
    EXPECT_FALSE(read->hasType);
    EXPECT_TRUE(read->hasVersion);
    EXPECT_EQ(read->fps, 10.0f);
    EXPECT_EQ(read->loop, 1);
    EXPECT_EQ(read->loopFrame, 2);
    ExpectSameState(read->global, written.global);
    ASSERT_EQ(read->objects.size(), 2u);
    EXPECT_EQ(read->objects[1].res, "arm");
    EXPECT_EQ(read->objects[1].type, "frametexture");
    EXPECT_EQ(read->objects[1].w, 20.0f);
    EXPECT_EQ(read->objects[1].h, 8.0f);
    EXPECT_EQ(read->objects[1].id, "arm");
    ASSERT_EQ(read->frames.size(), written.frames.size());
    for (size_t f = 0; f < written.frames.size(); ++f) {
        ASSERT_EQ(read->frames[f].size(), written.frames[f].size()) << "frame " << f;
        for (size_t i = 0; i < written.frames[f].size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(f) + ", appearance " + std::to_string(i));
            EXPECT_EQ(read->frames[f][i].object, written.frames[f][i].object);
            ExpectSameState(read->frames[f][i].state, written.frames[f][i].state);
        }
    }
    // What did not change is not written: the identity's first appearance and
    // the repeated turn are bare, the move gives one attribute.
    EXPECT_NE(xml.find("<frame>\n            <object id=\"0\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<object id=\"0\" pos_x=\"10\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<object id=\"1\"/>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("-0\""), std::string::npos) << xml;
    // The turn maps its pivot onto the point asked for.
    const auto [x, y] = Map(turned, 2.0f, 4.0f);
    EXPECT_NEAR(x, 30.0f, 1e-4f);
    EXPECT_NEAR(y, 40.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// The sample game's animations and pointer shapes

class AnimatedArtTest : public ::testing::Test, public TextureFixture {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(vk_MakeAnimatedArt(folder.root / "assets", error)) << error;
    }

    std::string Read(const std::string& relative) const {
        return TempGameFolder::ReadFile(folder.root / "assets" / relative);
    }

    vk_Image Picture(const std::string& relative) const {
        vk_Image image;
        EXPECT_TRUE(ReadPngFile(folder.root / "assets" / relative, image)) << relative;
        return image;
    }

    // The atlas as the engine reads it, each frame with its page.
    std::shared_ptr<vk_FrameTexture> Atlas(const std::string& name) {
        auto atlas = std::dynamic_pointer_cast<vk_FrameTexture>(cache.GetFrameTexture(name));
        EXPECT_TRUE(atlas) << name;
        if (!atlas) return atlas;
        for (const auto& frame : atlas->frames) {
            EXPECT_TRUE(frame.page) << name;
        }
        return atlas;
    }

    // The alpha of pixel (x, y) of frame `index` of the atlas's page picture.
    static int FrameAlpha(const vk_Image& page, const vk_FrameTexture::SFrame& frame, int x, int y) {
        return ImagePixel(page, static_cast<int>(frame.left) + x, static_cast<int>(frame.top) + y)[3];
    }
};

TEST_F(AnimatedArtTest, EveryFileIsWritten) {
    for (const char* file : vk_artAnimatedFiles)
        EXPECT_TRUE(std::filesystem::exists(folder.root / "assets" / file)) << file;
}

// ... and stays out, shown at once in a room the player comes back to.
TEST_F(AnimatedArtTest, TheLanternBurnsInALoopAndGuttersOnce) {
    const auto lantern = ReadFrameAnimation(Read("anims/lantern.xml"));
    ASSERT_TRUE(lantern);
    auto atlas = Atlas("assets/anims/" + lantern->frameTexture);
    ASSERT_TRUE(atlas);
    ASSERT_EQ(lantern->functions.size(), 3u);
    const vk_FrameAnimFunction& burn = lantern->functions[0];
    const vk_FrameAnimFunction& gutter = lantern->functions[1];
    const vk_FrameAnimFunction& out = lantern->functions[2];
    EXPECT_EQ(burn.name, "burn");
    EXPECT_TRUE(burn.loop);
    EXPECT_TRUE(burn.alpha);
    EXPECT_GE(burn.frames.size(), 6u);
    EXPECT_EQ(gutter.name, "gutter");
    EXPECT_FALSE(gutter.loop);
    EXPECT_EQ(out.name, "out");
    EXPECT_FALSE(out.loop);
    EXPECT_EQ(out.frames, std::vector<int>{gutter.frames.back()});
    for (const auto& function : lantern->functions) {
        EXPECT_GT(function.frametime, 0);
        for (int index : function.frames) EXPECT_TRUE(atlas->FindFrame(index)) << function.name << " " << index;
    }

    // Every frame stands on its foot: the anchor is the middle of its bottom edge.
    const vk_Image page = Picture("anims/lantern_page.png");
    for (const auto& frame : atlas->frames) {
        EXPECT_EQ(frame.x, frame.width / 2);
        EXPECT_EQ(frame.y, frame.height);
        EXPECT_EQ(FrameAlpha(page, frame, static_cast<int>(frame.x), static_cast<int>(frame.height) - 3), 255);
    }
    // The flame: the burning frames differ from each other where it is, and the
    // last frame of the gutter is darker there than any burning one.
    auto flameLight = [&](int index) {
        const auto* frame = atlas->FindFrame(index);
        int sum = 0;
        for (int y = 30; y < 60; ++y)
            for (int x = 14; x < 26; ++x) {
                const auto p = ImagePixel(page, static_cast<int>(frame->left) + x, static_cast<int>(frame->top) + y);
                sum += (p[0] + p[1] + p[2]) * p[3] / 255;
            }
        return sum;
    };
    for (size_t i = 1; i < burn.frames.size(); ++i) EXPECT_NE(flameLight(burn.frames[i]), flameLight(burn.frames[0]));
    for (int index : burn.frames) EXPECT_GT(flameLight(index), 2 * flameLight(gutter.frames.back())) << index;
}

TEST_F(AnimatedArtTest, TheWindmillsSailsTurnAboutTheHubAndLoopWithoutAJump) {
    const auto windmill = ReadFlashAnimation(Read("anims/windmill.xml"));
    ASSERT_TRUE(windmill);
    EXPECT_FALSE(windmill->hasType);
    EXPECT_TRUE(windmill->hasVersion);
    EXPECT_GT(windmill->fps, 0.0f);
    EXPECT_EQ(windmill->loop, 1);
    ASSERT_GT(windmill->frames.size(), static_cast<size_t>(windmill->loopFrame) + 1);

    // Every picture exists at the size the animation gives it.
    std::vector<int> sails;
    for (size_t i = 0; i < windmill->objects.size(); ++i) {
        const vk_FlashObject& object = windmill->objects[i];
        SCOPED_TRACE(object.res);
        EXPECT_EQ(object.type, "texture");
        const vk_Image image = Picture("anims/" + object.res + ".png");
        EXPECT_EQ(static_cast<float>(image.width), object.w);
        EXPECT_EQ(static_cast<float>(image.height), object.h);
        if (object.id.rfind("sail_", 0) == 0) sails.push_back(static_cast<int>(i));
    }
    ASSERT_EQ(sails.size(), 4u);
    EXPECT_EQ(windmill->objects[static_cast<size_t>(sails[0])].id, "sail_a");  // the one the spark rides on

    using Layout = vk_WindmillLayout;
    // The angle of sail_a in each frame, from its matrix; its pivot stays on the hub.
    std::vector<float> angles;
    for (size_t f = 0; f < windmill->frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        int seen = 0;
        for (const vk_FlashPlacement& placement : windmill->frames[f]) {
            if (std::find(sails.begin(), sails.end(), placement.object) == sails.end()) continue;
            ++seen;
            const auto [x, y] = Map(placement.state, Layout::sailPivotX, Layout::sailPivotY);
            EXPECT_NEAR(x, Layout::hubX, 0.01f);
            EXPECT_NEAR(y, Layout::hubY, 0.01f);
            EXPECT_NEAR(placement.state.m00 * placement.state.m11 - placement.state.m10 * placement.state.m01, 1.0f,
                        1e-3f);  // turned, never stretched
            if (placement.object == sails[0]) angles.push_back(std::atan2(placement.state.m01, placement.state.m00));
        }
        EXPECT_EQ(seen, 4);
    }
    ASSERT_EQ(angles.size(), windmill->frames.size());
    auto step = [&](size_t from, size_t to) {
        float d = angles[to] - angles[from];
        while (d < -kPi) d += 2.0f * kPi;
        while (d > kPi) d -= 2.0f * kPi;
        return d * 180.0f / kPi;
    };
    // Clockwise all the way; steady after the spin-up; the loop back is one more steady step.
    const size_t loopFrame = static_cast<size_t>(windmill->loopFrame);
    for (size_t f = 1; f < angles.size(); ++f) EXPECT_GT(step(f - 1, f), 0.5f) << f;
    const float steady = step(loopFrame, loopFrame + 1);
    EXPECT_GT(steady, 5.0f);
    for (size_t f = loopFrame + 1; f < angles.size(); ++f) EXPECT_NEAR(step(f - 1, f), steady, 0.05f) << f;
    EXPECT_NEAR(step(angles.size() - 1, loopFrame), steady, 0.05f);
}

TEST_F(AnimatedArtTest, PointerShapesHaveTheirTipOnThePointersPixel) {
    // Picture shapes are drawn centred on the pointer: pixel (32, 32) of a
    // 64 x 64 picture is the pointer's. The tip is solid there, and nothing
    // lies above it beyond the few pixels of its soft edge; the arrow has
    // nothing to its left either, the hand only its thumb.
    const struct {
        const char* name;
        int left;
    } shapes[] = {{"pictures/cursor_arrow.png", 29}, {"pictures/cursor_hand.png", 18}};
    for (const auto& [name, left] : shapes) {
        SCOPED_TRACE(name);
        const vk_Image image = Picture(name);
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 64);
        EXPECT_EQ(ImagePixel(image, 32, 32)[3], 255);
        int opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (ImagePixel(image, x, y)[3] == 0) continue;
                ++opaque;
                EXPECT_TRUE(x >= left && y >= 29) << x << "," << y;
            }
        EXPECT_GT(opaque, 150);
        // With an ".xml" beside it the pointer would load as an animation.
        EXPECT_FALSE(
            std::filesystem::exists(folder.root / "assets" / (std::string(name, std::strlen(name) - 4) + ".xml")));
    }

    // The animated shape is drawn with its frames' anchor on the pointer.
    const auto busy = ReadFrameAnimation(Read("pictures/cursor_busy.xml"));
    ASSERT_TRUE(busy);
    ASSERT_EQ(busy->functions.size(), 1u);
    EXPECT_EQ(busy->functions[0].name, "DoAnim");
    EXPECT_TRUE(busy->functions[0].loop);
    auto atlas = Atlas("assets/pictures/" + busy->frameTexture);
    ASSERT_TRUE(atlas);
    const vk_Image page = Picture("pictures/cursor_busy_page.png");
    for (int index : busy->functions[0].frames) {
        const auto* frame = atlas->FindFrame(index);
        ASSERT_TRUE(frame) << index;
        EXPECT_EQ(frame->x, 32.0f);
        EXPECT_EQ(frame->y, 32.0f);
        EXPECT_EQ(FrameAlpha(page, *frame, 32, 32), 255) << index;
    }
}

}  // namespace

/*
 * Checks how the texture cache loads frame atlases. An XML document beside the pictures lists
 * frames, and each frame cuts a rectangle from a page picture named relative to the atlas folder.
 * The resulting texture answers frame rectangles, UVs, pages, device textures and hit tests by
 * frame index. The fixture writes the page pictures into a temporary folder, and each test adds
 * its own XML and loads it through the cache so pages and atlases can be compared by pointer.
 * Malformed documents still give an empty atlas with one logged error, while a missing file gives
 * nothing at all.
 */
#include <gtest/gtest.h>

#include "render/FrameTexture.h"
#include "support/ImageFixtures.h"

namespace {

// Flattens a rectangle so one EXPECT_EQ compares all four fields and prints them all on a
// mismatch.
std::vector<float> Values(const vk_Rect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }

// Only the frame index matters to the atlas lookups below; every other draw-state field keeps its
// default.
vk_DrawState Frame(int32_t frame) {
    vk_DrawState state;
    state.frame = frame;
    return state;
}

class FrameTextureTest : public ::testing::Test, public TextureFixture {
protected:
    FrameTextureTest() {
        // An 8 x 4 page, opaque except for the pixel at (3, 1), and a second page.
        std::vector<uint8_t> rgba = Fill(8, 4, {50, 50, 50, 255});
        // Pixels are row-major with four bytes each, so (row 1 * width 8 + column 3) * 4 + 3 = 47
        // is the alpha byte of pixel (3, 1).
        rgba[(1 * 8 + 3) * 4 + 3] = 0;
        folder.Write("assets/atlas/page.png", MakePng(8, 4, 4, rgba));
        folder.Write("assets/atlas/other.png", MakePng(2, 2, 4, Fill(2, 2, {1, 2, 3, 255})));
    }
};

// A picture anim.png and an atlas anim.xml share one name, yet the cache keeps them as separate
// entries.
TEST_F(FrameTextureTest, APictureAndAnAtlasOfOneNameAreTwoResources) {
    folder.Write("assets/atlas/anim.xml", R"(<frametexture>
        <frame texture="page" left="2" top="1" widht="3" height="2" x="1" y="2"/>
        <frame alias="5"/>
        <frame texture="other" widht="2" height="2" alias="7"/>
    </frametexture>)");
    folder.Write("assets/atlas/anim.png", MakePng(6, 6, 4, Fill(6, 6, {9, 9, 9, 255})));
    // Both load orders are tried so neither kind of lookup can shadow the other in the cache.
    for (const bool plainFirst : {true, false}) {
        SCOPED_TRACE(plainFirst ? "picture first" : "atlas first");
        std::shared_ptr<vk_Texture> plain, atlas;
        if (plainFirst) plain = cache.GetTexture("assets/atlas/anim");
        atlas = cache.GetFrameTexture("assets/atlas/anim");
        if (!plainFirst) plain = cache.GetTexture("assets/atlas/anim");
        ASSERT_TRUE(plain && atlas);
        EXPECT_NE(plain, atlas);
        // The plain 6 x 6 picture is centred on the origin, hence the corner at -3, -3.
        EXPECT_EQ(Values(plain->GetFrameRect(Frame(0))), (std::vector<float>{-3, -3, 6, 6}));
        // Frame 0's x="1" and y="2" are subtracted, putting its 3 x 2 rectangle at (-1, -2).
        EXPECT_EQ(Values(atlas->GetFrameRect(Frame(0))), (std::vector<float>{-1, -2, 3, 2}));
        EXPECT_EQ(Values(atlas->GetFrameRect(Frame(7))), (std::vector<float>{0, 0, 2, 2}));  // an alias
        EXPECT_EQ(Values(atlas->GetFrameRect(Frame(1))), (std::vector<float>{0, 0, 0, 0}));  // no texture
        EXPECT_EQ(Values(atlas->GetFrameRect(Frame(9))), (std::vector<float>{0, 0, 0, 0}));  // beyond the list
        // Second lookups return the cached objects, and a backslash path reaches the same atlas
        // entry.
        EXPECT_EQ(cache.GetTexture("assets/atlas/anim"), plain);
        EXPECT_EQ(cache.GetFrameTexture("assets\\atlas\\anim"), atlas);
    }
}

TEST_F(FrameTextureTest, FramesCutTheirPagesRelativeToTheAtlasFolder) {
    folder.Write("assets/atlas/anim.xml", R"(<frametexture>
        <frame texture="page" left="2" top="1" widht="3" height="2" x="1" y="2" width="99"/>
        <frame alias="5"/>
        <frame texture="other" widht="2" height="2" alias="7"/>
        <unknown texture="page"/>
    </frametexture>)");
    // Loaded by a backslash path, which still resolves its pages under assets/atlas.
    auto texture = cache.GetFrameTexture("assets\\atlas\\anim");
    ASSERT_TRUE(texture);
    // The unknown element and the meaningless width attribute are ignored without any log line.
    EXPECT_TRUE(log.lines.empty());

    // Frame 0: "widht" is the width; "width" means nothing.
    EXPECT_EQ(Values(texture->GetFrameRect(Frame(0))), (std::vector<float>{-1.0f, -2.0f, 3.0f, 2.0f}));
    // UVs divide by the 8 x 4 page: left 2/8 = 0.25, top 1/4 = 0.25, width 3/8 = 0.375, height 2/4
    // = 0.5.
    EXPECT_EQ(Values(texture->GetUV(Frame(0))), (std::vector<float>{0.25f, 0.25f, 0.375f, 0.5f}));
    const vk_Texture* page = texture->GetPage(0);
    ASSERT_TRUE(page);
    // The page name is the atlas's folder joined to the frame's texture attribute.
    EXPECT_EQ(page->name, "assets/atlas/page");
    EXPECT_EQ(texture->GetDeviceTexture(0), page->GetDeviceTexture(0));
    EXPECT_EQ(page, cache.GetTexture("assets/atlas/page").get()) << "pages are shared through the cache";

    // Frame 1 has no texture but keeps its index; numbers 5 and 7 are aliases.
    struct Case {
        int32_t frame;
        std::vector<float> rect;
        const char* pageName;  // null: no page
    } cases[] = {
        {1, {0, 0, 0, 0}, nullptr},
        {5, {0, 0, 0, 0}, nullptr},
        {2, {0, 0, 2, 2}, "assets/atlas/other"},
        {7, {0, 0, 2, 2}, "assets/atlas/other"},
        {3, {0, 0, 0, 0}, nullptr},
        {-1, {0, 0, 0, 0}, nullptr},
    };
    // Frame 1 has no texture and its alias 5 gives nothing either; frame 2 and its alias 7 give
    // the other page; indices beyond the list or below zero give empty results.
    for (const Case& c : cases) {
        EXPECT_EQ(Values(texture->GetFrameRect(Frame(c.frame))), c.rect) << c.frame;
        const vk_Texture* framePage = texture->GetPage(c.frame);
        // Null pages become "none" on both sides so a failure prints a readable name instead of a
        // pointer.
        EXPECT_EQ(framePage ? framePage->name : "none", c.pageName ? c.pageName : "none") << c.frame;
        // A device texture exists exactly when the frame has a page.
        EXPECT_EQ(texture->GetDeviceTexture(c.frame) != nullptr, c.pageName != nullptr) << c.frame;
    }
    // An out-of-range frame also gives an all-zero UV rectangle.
    EXPECT_EQ(Values(texture->GetUV(Frame(3))), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(FrameTextureTest, HitTestsReadThePageUnderTheFrame) {
    // The frame covers page columns 2..4 of rows 0..1; page pixel (3, 1) is transparent
    // and page column 5 beyond the frame is opaque.
    folder.Write("assets/atlas/hit.xml",
                 R"(<frametexture><frame texture="page" left="2" top="0" widht="3" height="2"/></frametexture>)");
    // With no x or y the frame spans local (0, 0) to (3, 2), and local column n reads page column
    // 2 + n.
    auto texture = cache.GetFrameTexture("assets/atlas/hit");
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->IsTransparentAt(3, 1)) << "the atlas answers through its page only in hit tests";
    struct Case {
        const char* what;
        float x, y;
        float scaleX;
        bool hit;
    } cases[] = {
        {"opaque pixel", 0.5f, 0.5f, 1.0f, true},
        {"transparent page pixel", 1.5f, 1.5f, 1.0f, false},
        {"outside the frame", 3.5f, 0.5f, 1.0f, false},
        // Mirrored, the screen's near edge is the frame's far edge: the last column
        // of the frame (page column 4), never page column 5.
        {"far edge", -3.0f, 1.5f, -1.0f, true},
    };
    for (const Case& c : cases) {
        vk_DrawState state;
        // Only the horizontal scale differs between cases; -1 mirrors the frame so screen x -3 is
        // local x 3, its far edge.
        state.matrix = vk_Matrix::Scaling(c.scaleX, 1.0f);
        // For example, (1.5, 1.5) is local (1, 1), which is page pixel (3, 1), the transparent
        // one, so it misses.
        EXPECT_EQ(texture->HitTest(c.x, c.y, state), c.hit) << c.what;
    }
}

TEST_F(FrameTextureTest, FarEdgeNeverReadsThePixelBeyondTheFrame) {
    // Page column 4 (the frame's last) transparent in row 1, column 5 opaque.
    std::vector<uint8_t> rgba = Fill(8, 4, {0, 0, 0, 255});
    // Alpha byte of pixel (4, 1): (1 * 8 + 4) * 4 + 3 = 51.
    rgba[(1 * 8 + 4) * 4 + 3] = 0;
    folder.Write("assets/atlas/edge.png", MakePng(8, 4, 4, rgba));
    folder.Write("assets/atlas/edge.xml",
                 R"(<frametexture><frame texture="edge" left="2" top="0" widht="3" height="2"/></frametexture>)");
    auto texture = cache.GetFrameTexture("assets/atlas/edge");
    ASSERT_TRUE(texture);
    vk_DrawState mirrored;
    mirrored.matrix = vk_Matrix::Scaling(-1.0f, 1.0f);
    // Mirrored x -3 lands on the far edge; row 1 misses because column 4 is transparent, so the
    // lookup stayed at column 4 rather than reading the opaque column 5.
    EXPECT_FALSE(texture->HitTest(-3.0f, 1.5f, mirrored));
    // Row 0 of column 4 is opaque, so the same edge hits there.
    EXPECT_TRUE(texture->HitTest(-3.0f, 0.5f, mirrored));
}

TEST_F(FrameTextureTest, ADocumentThatIsNotAnAtlasLoadsEmpty) {
    const std::pair<const char*, const char*> documents[] = {
        {"assets/wrong_root", "<frames><frame texture=\"page\" widht=\"1\" height=\"1\"/></frames>"},
        {"assets/not_xml", "<frametexture><frame"},
        {"assets/no_element", "just text"},
    };
    // Each document gives a non-null atlas with no frames and exactly one error line naming the
    // XML file.
    for (const auto& [name, xml] : documents) {
        folder.Write(std::string(name) + ".xml", xml);
        // Cleared per document so each case sees only its own line.
        log.lines.clear();
        // The cast gives access to the frames list of the loaded atlas.
        auto texture = std::dynamic_pointer_cast<vk_FrameTexture>(cache.GetFrameTexture(name));
        ASSERT_TRUE(texture) << name;
        EXPECT_TRUE(texture->frames.empty()) << name;
        EXPECT_EQ(texture->GetPage(0), nullptr) << name;
        EXPECT_EQ(log.lines, std::vector<std::string>{"Error: " + std::string(name) + ".xml is not a frame texture."});
    }
}

TEST_F(FrameTextureTest, AMissingFileGivesNothing) {
    // A missing atlas gives a null texture and logs the XML path it looked for.
    EXPECT_FALSE(cache.GetFrameTexture("assets/atlas/none"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Error: file not found assets/atlas/none.xml."});
    log.lines.clear();
    {
        // Inside this scope the same miss still returns null but logs nothing.
        vk_QuietFiles quiet(files);
        EXPECT_FALSE(cache.GetFrameTexture("assets/atlas/none"));
    }
    // Nothing was logged while the quiet scope lived.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FrameTextureTest, AnAtlasInTheTopFolderNamesPagesAsWritten) {
    // Loaded directly rather than through the cache, from text whose name has no folder part.
    vk_FrameTexture_Impl texture;
    ASSERT_TRUE(texture.LoadFromText(
        "top", R"(<frametexture><frame texture="assets/atlas/page" widht="1" height="1"/></frametexture>)"));
    ASSERT_TRUE(texture.GetPage(0));
    // With no folder to prefix, the texture attribute is used unchanged as the page name.
    EXPECT_EQ(texture.GetPage(0)->name, "assets/atlas/page");
}

}  // namespace

// The renderer, textures and the executable on the real OpenGL device, checked
// by reading the pixels back.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "anim/Animation.h"
#include "media/Video.h"
#include "platform/GlDevice.h"
#include "render/GeneratedTexture.h"
#include "render/ImageFile.h"
#include "render/Render.h"
#include "render/ResourceCache.h"
#include "scene/Scene.h"
#include "support/ClipFixtures.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

class RenderWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Nothing graphical is set up when the base skipped the test or brought up no device;
        // `render` then stays empty.
        if (IsSkipped() || !device) return;
        // Solid's textures are created without being handed a device, so the device is registered
        // before the renderer and any texture exist.
        SetGraphicsDevice(device.get());
        // The lambda reads the fixture's `gamma` member on each call, so a test can change it
        // between frames without rebuilding the renderer.
        render = std::make_unique<vk_Render_Impl>(*device, [this] { return gamma; });
        render->Init(width, height);
    }
    void TearDown() override {
        // This is the reverse of SetUp. The renderer is destroyed while its device is still
        // registered, and the registration is cleared before the base tears the device down.
        render.reset();
        SetGraphicsDevice(nullptr);
        WindowTest::TearDown();
    }

    // Makes a w x h texture of one colour, with channels as 0..1 floats, so 200 / 255.0f reads
    // back as byte 200. EXPECT is used here because ASSERT cannot appear in a function that
    // returns a value; a failed fill is reported and the test carries on.
    vk_TextureRef Solid(int32_t w, int32_t h, float r, float g, float b) {
        auto texture = std::make_shared<vk_GeneratedTexture>();
        const vk_Color colour{r, g, b};
        EXPECT_TRUE(texture->CreateFilled(w, h, &colour));
        return texture;
    }
    // A draw state that puts a centred w x h texture's top-left corner at (x, y).
    static vk_DrawState TopLeftAt(float x, float y, float w, float h) {
        vk_DrawState state;
        // The translation is the corner plus half the size. For example, a 16 x 16 texture at (8,
        // 8) gets its centre at (16, 16) and covers pixels 8..23 on both axes.
        state.matrix = vk_Matrix::Translation(x + w / 2, y + h / 2);
        return state;
    }
    // Runs one frame around `draw` and reads the back buffer.
    template <typename Draw>
    std::vector<uint8_t> Frame(Draw draw) {
        // The four calls nest in this order around the draw, and the back buffer is read only
        // after EndFrame.
        render->BeginFrame();
        render->BeginDraw();
        draw();
        render->EndDraw();
        render->EndFrame();
        return ReadBack();
    }

    // A gamma of 1 leaves colours unchanged, so tests that never touch it compare against the
    // exact texture colours.
    float gamma = 1.0f;
    std::unique_ptr<vk_Render_Impl> render;
};

TEST_F(RenderWindowTest, MultiplyBlendThroughTheRenderer) {
    const auto grey = Solid(width, height, 200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
    const auto white = Solid(16, 16, 1, 1, 1);
    const auto pixels = Frame([&] {
        render->DrawTexture(grey, TopLeftAt(0, 0, width, height));
        vk_DrawState tint = TopLeftAt(8, 8, 16, 16);
        tint.blendMode = vk_BlendMode::Multiply;
        // The tint turns the white texture into (1, 0.5, 0). Multiplied with grey 200 this gives
        // 200, 100 and 0, which is checked at (12, 12) inside the 8..23 square.
        tint.green = 0.5f;
        tint.blue = 0.0f;
        render->DrawTexture(white, tint);
    });
    EXPECT_TRUE(Near(Pixel(pixels, 12, 12), {200, 100, 0, 255}, 2));
    // Outside the tinted square the grey backdrop is untouched.
    EXPECT_TRUE(Near(Pixel(pixels, 40, 40), {200, 200, 200, 255}, 2));
}

TEST_F(RenderWindowTest, NestedClipsIntersectAndPopBack) {
    const auto white = Solid(width, height, 1, 1, 1);
    const auto red = Solid(width, height, 1, 0, 0);
    const auto pixels = Frame([&] {
        ASSERT_TRUE(render->PushClip(8, 8, 40, 30));   // 8..48 x 8..38
        ASSERT_TRUE(render->PushClip(20, 4, 40, 20));  // with it: 20..48 x 8..24
        render->DrawTexture(white, TopLeftAt(0, 0, width, height));
        render->PopClip();
        // The offset of 30 makes the red cover rows 30 and below. Under the outer clip only rows
        // 30..37 of it land, so the inner clip's white above stays.
        render->DrawTexture(red, TopLeftAt(0, 30, width, height));  // rows 30.. inside the outer clip
        render->PopClip();
    });
    EXPECT_TRUE(Near(Pixel(pixels, 30, 15), {255, 255, 255, 255}));  // inner clip
    EXPECT_TRUE(Near(Pixel(pixels, 12, 15), {0, 0, 0, 255}));        // outer only: nothing drawn yet
    EXPECT_TRUE(Near(Pixel(pixels, 30, 26), {0, 0, 0, 255}));        // below the inner clip
    EXPECT_TRUE(Near(Pixel(pixels, 12, 34), {255, 0, 0, 255}));      // outer clip again after the pop
    EXPECT_TRUE(Near(Pixel(pixels, 12, 40), {0, 0, 0, 255}));        // below the outer clip
    EXPECT_TRUE(Near(Pixel(pixels, 52, 34), {0, 0, 0, 255}));        // right of it
}

TEST_F(RenderWindowTest, GammaBrightensAndDarkensTheWholeFrame) {
    // The grey fills the whole screen, so each case's expected byte can be read at any pixel.
    const auto grey = Solid(width, height, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    struct Case {
        float gamma;
        int expected;
    };
    for (const Case& c : {Case{1.5f, 128 + 38}, Case{0.5f, 64}, Case{1.0f, 128}}) {
        SCOPED_TRACE(c.gamma);
        // The renderer reads this value through the callback given in SetUp, so each case reuses
        // the same renderer.
        gamma = c.gamma;
        const auto pixels = Frame([&] { render->DrawTexture(grey, TopLeftAt(0, 0, width, height)); });
        // Both corners and an inner point are checked, so gamma must reach the whole frame.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{width - 1, height - 1}, std::pair{31, 20}})
            EXPECT_TRUE(Near(Pixel(pixels, x, y), {c.expected, c.expected, c.expected, 255}, 2));
    }
}

TEST_F(RenderWindowTest, DrawingStraightIntoTheWindowGivesTheSamePixels) {
    const auto grey = Solid(width, height, 0.5f, 0.5f, 0.5f);
    const auto white = Solid(16, 16, 1, 1, 1);
    // One draw combines a full-screen fill, a clip, a non-uniform matrix with a tinted channel, an
    // additive blend at half alpha and a texture made mid-frame. Both render paths below must give
    // identical bytes for it.
    const auto draw = [&] {
        render->DrawTexture(grey, TopLeftAt(0, 0, width, height));
        ASSERT_TRUE(render->PushClip(4, 6, 40, 30));
        vk_DrawState turned = TopLeftAt(10, 8, 16, 16);
        turned.matrix = vk_Matrix::Translation(-8, -8) * vk_Matrix::Scaling(1.5f, 0.75f) *
                        vk_Matrix::Translation(20, 16);
        turned.red = 0.25f;
        render->DrawTexture(white, turned);
        render->PopClip();
        vk_DrawState light = TopLeftAt(36, 20, 16, 16);
        light.blendMode = vk_BlendMode::Additive;
        light.alpha = 0.5f;
        render->DrawTexture(white, light);
        // A texture drawn in between puts the target back where it was.
        const vk_TextureRef blurred = render->MakeBlurredTexture(white, 8, 8, 1.0f);
        ASSERT_TRUE(blurred);
        render->DrawTexture(blurred, TopLeftAt(50, 30, 8, 8));
    };
    // The switch between reading back and drawing into the window exists only on the GL device, so
    // the test needs the concrete type.
    auto* gl = dynamic_cast<vk_GlDevice*>(device.get());
    ASSERT_NE(gl, nullptr);
    // The first frame must still go through an offscreen texture, the path every other test reads
    // from.
    ASSERT_FALSE(gl->DrawsIntoWindow());
    // Gamma is set to something other than 1 so that the gamma step takes part in both paths.
    gamma = 1.5f;
    const auto throughTexture = Frame(draw);
    device->Present();
    // From here the device draws straight into the window. The second read-back must match the
    // first in size and in every pixel.
    gl->SetReadable(false);
    ASSERT_TRUE(gl->DrawsIntoWindow());
    const auto intoWindow = Frame(draw);
    ASSERT_EQ(intoWindow.size(), throughTexture.size());
    // Equality is exact, with no tolerance.
    int differing = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (Pixel(intoWindow, x, y) != Pixel(throughTexture, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(Pixel(intoWindow, 10, 10), Pixel(intoWindow, 2, 2));  // something was drawn
    device->Present();
}

// A picture on whole pixels, upright or mirrored, shows each texel exactly
// once and unblended with its neighbours: what linear filtering gives there,
// and what the renderer's point sampling of such quads must give too.
TEST_F(RenderWindowTest, APictureOnWholePixelsShowsEveryTexelExactly) {
    // Every texel of the 16 x 16 picture has its own colour, so a one-pixel shift or any mixing of
    // neighbours changes at least one compared pixel.
    constexpr int32_t side = 16;
    std::vector<uint8_t> bgra;
    // Red rises by 16 per column and green by 16 per row, so texel (15, 15) has red and green 240.
    // Blue mixes both coordinates modulo 256.
    const auto texel = [](int32_t x, int32_t y) {
        return Rgba{x * 16, y * 16, (x * 5 + y * 11) % 256, 255};
    };
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const Rgba t = texel(x, y);
            // CreateFromPixels takes bytes in B, G, R, A order, so the Rgba channels are written
            // reversed.
            bgra.insert(bgra.end(), {static_cast<uint8_t>(t[2]), static_cast<uint8_t>(t[1]),
                                     static_cast<uint8_t>(t[0]), 255});
        }
    auto picture = std::make_shared<vk_GeneratedTexture>();
    ASSERT_TRUE(picture->CreateFromPixels(bgra.data(), side, side));
    const auto pixels = Frame([&] {
        render->DrawTexture(picture, TopLeftAt(5, 7, side, side));
        vk_DrawState mirrored;
        // Scaling by -1 flips the quad about its centre before it is moved to (48, 15). It then
        // covers x 40..55 and y 7..22, so screen column 40 + x shows texel column 15 - x.
        mirrored.matrix = vk_Matrix::Scaling(-1, 1) * vk_Matrix::Translation(40 + side / 2, 7 + side / 2);
        render->DrawTexture(picture, mirrored);
    });
    int differing = 0;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // The upright copy at (5, 7) must match the texels one to one.
            if (Pixel(pixels, 5 + x, 7 + y) != texel(x, y)) ++differing;
            if (Pixel(pixels, 40 + x, 7 + y) != texel(side - 1 - x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Near(Pixel(pixels, 4, 7), {0, 0, 0, 255}));  // nothing left of the picture
}

// The members are constructed in declaration order, so the folder and log capture exist before
// `files` and `cache` and are destroyed after them.
class PictureWindowTest : public RenderWindowTest {
protected:
    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_ResourceCache cache;
};

TEST_F(PictureWindowTest, PngAndJpegPicturesAreDrawnWhereExpected) {
    folder.Write("assets/red.png", MakePng(8, 8, 4, Fill(8, 8, {255, 0, 0, 255})));
    folder.Write("assets/blue.jpg", MakeJpeg(8, 8, 3, Fill(8, 8, {0, 0, 255})));
    // The names carry no extension; the cache finds the .png and the .jpg written above.
    const vk_TextureRef png = cache.GetTexture("assets/red");
    const vk_TextureRef jpeg = cache.GetTexture("assets/blue");
    ASSERT_TRUE(png && jpeg);
    const auto pixels = Frame([&] {
        render->DrawTexture(png, TopLeftAt(10, 10, 8, 8));
        render->DrawTexture(jpeg, TopLeftAt(40, 20, 8, 8));
    });
    EXPECT_TRUE(Near(Pixel(pixels, 10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 17, 17), {255, 0, 0, 255}));
    // The 8 x 8 picture at (10, 10) covers pixels 10..17, so column 18 is the first one past it.
    EXPECT_TRUE(Near(Pixel(pixels, 18, 17), {0, 0, 0, 255}));  // just past the picture
    EXPECT_TRUE(Near(Pixel(pixels, 9, 10), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 44, 24), {0, 0, 255, 255}, 8));  // JPEG is lossy
    // Loading must log nothing at all, so a picture that loads only with a warning still fails the
    // test.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PictureWindowTest, AFrameAliasDrawsItsFrame) {
    // A 16 x 8 page: green on the left, yellow on the right.
    std::vector<uint8_t> page;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // With 4 channels the bytes are R, G, B, A: green for x below 8 and yellow from 8 on.
            const std::vector<uint8_t> green = {0, 255, 0, 255}, yellow = {255, 255, 0, 255};
            const auto& pixel = x < 8 ? green : yellow;
            page.insert(page.end(), pixel.begin(), pixel.end());
        }
    folder.Write("assets/atlas/page.png", MakePng(16, 8, 4, page));
    // The second frame is the yellow right half of the page. Its alias 7 is the number the draw
    // below selects.
    folder.Write("assets/atlas/sheet.xml", R"(<frametexture>
        <frame texture="page" left="0" top="0" widht="8" height="8" x="4" y="4"/>
        <frame texture="page" left="8" top="0" widht="8" height="8" x="4" y="4" alias="7"/>
    </frametexture>)");
    const vk_TextureRef sheet = cache.GetFrameTexture("assets/atlas/sheet");
    ASSERT_TRUE(sheet);
    const auto pixels = Frame([&] {
        vk_DrawState first = TopLeftAt(8, 8, 8, 8);
        render->DrawTexture(sheet, first);
        vk_DrawState aliased = TopLeftAt(40, 8, 8, 8);
        // Drawn at (40, 8), the aliased frame must show yellow at (43, 11), while the first draw
        // shows green at (11, 11).
        aliased.frame = 7;  // the alias of the second frame
        render->DrawTexture(sheet, aliased);
    });
    EXPECT_TRUE(Near(Pixel(pixels, 11, 11), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 43, 11), {255, 255, 0, 255}));
}

TEST_F(PictureWindowTest, AnimationsShowTheirFrameAndTheirPlacedPictures) {
    // A 16 x 8 page: green on the left, yellow on the right; the atlas has one frame of each.
    std::vector<uint8_t> page;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) page.insert(page.end(), {static_cast<uint8_t>(x < 8 ? 0 : 255), 255, 0, 255});
    folder.Write("assets/anims/page.png", MakePng(16, 8, 4, page));
    folder.Write("assets/anims/sheet.xml", R"(<frametexture>
        <frame texture="page" left="0" top="0" widht="8" height="8" x="4" y="4"/>
        <frame texture="page" left="8" top="0" widht="8" height="8" x="4" y="4"/></frametexture>)");
    folder.Write("assets/anims/blink.xml", R"(<animation type="frame" frame_texture="sheet">
        <function name="blink" frametime="100" loop="1"><frame idx="0"/><frame idx="1"/></function></animation>)");
    folder.Write("assets/anims/red.png", MakePng(10, 5, 4, Fill(10, 5, {255, 0, 0, 255})));
    // One picture twice: upright at (0, 0), and scaled 2 x 1 at (14, 0), both from the object's origin.
    folder.Write("assets/anims/mill.xml", R"(<animation version="1" fps="10" loop="1" pos_y="4">
        <objects><object res="red" type="texture" w="10" h="5" id="body"/></objects>
        <frames><frame><object id="0"/><object id="0" m00="2" pos_x="14"/></frame></frames></animation>)");
    vk_Scene scene;
    // Each animation gets its resource before StartTree and is played only after it.
    vk_Animation blink("blink"), mill("mill");
    blink.SetRes("assets/anims/blink");
    mill.SetRes("assets/anims/mill");
    for (vk_Animation* animation : {&blink, &mill}) StartTree(animation);
    blink.Play("blink", {});
    // The empty name plays the mill file's own frame list.
    mill.Play("", {});
    blink.Process({0.1f, 0.1f, 0.0f});  // the yellow frame
    const auto pixels = Frame([&] {
        blink.Draw(*render, TopLeftAt(8, 8, 8, 8));
        vk_DrawState at;
        at.matrix = vk_Matrix::Translation(2, 20);
        mill.Draw(*render, at);
    });
    EXPECT_TRUE(Near(Pixel(pixels, 11, 11), {255, 255, 0, 255}));
    // The mill's origin is at (2, 20), and pos_y 4 moves both pictures down to rows 24..28. The
    // upright 10 x 5 red then covers x 2..11.
    EXPECT_TRUE(Near(Pixel(pixels, 2, 24), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 11, 28), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(pixels, 2, 23), {0, 0, 0, 255}));    // above: the file's global offset
    EXPECT_TRUE(Near(Pixel(pixels, 14, 26), {0, 0, 0, 255}));   // between the two
    // The scaled copy starts at 2 + 14 = 16 and is 2 x 10 = 20 wide, so x 16..35 is red and column
    // 36 onward is not.
    EXPECT_TRUE(Near(Pixel(pixels, 35, 26), {255, 0, 0, 255}));  // the scaled copy reaches 16 + 20
    EXPECT_TRUE(Near(Pixel(pixels, 37, 26), {0, 0, 0, 255}));
    EXPECT_TRUE(log.lines.empty());
}

// Where a video's alpha is 0 the scene behind it shows, with the alpha from
// ".zalpha" planes and from an ".oggalpha" clip alike.
TEST_F(PictureWindowTest, AVideoShowsTheSceneBehindItsTransparentPixels) {
    // Both videos share one colour stream built with `halves`; only the source of their alpha
    // differs.
    const vk_ClipFormat format = clips::Format(clips::countingWidth, clips::countingHeight);
    auto halves = [](int32_t k, std::vector<uint8_t>& rgba) { clips::FillAlphaHalves(clips::countingWidth, k, rgba); };
    const std::string colour = clips::Encoded(format, 2, halves);
    std::string zalpha, error;
    ASSERT_TRUE(vk_EncodeZAlpha(format, 2, halves, zalpha, error)) << error;
    folder.Write("assets/v/planes.ogg", colour);
    folder.Write("assets/v/planes.zalpha", zalpha);
    folder.Write("assets/v/clip.ogg", colour);
    folder.Write("assets/v/clip.oggalpha", clips::Encoded(format, 2, halves, true));
    const auto blue = Solid(width, height, 0, 0, 1);
    vk_Scene scene;
    // Each name carries no extension. The video takes its alpha from the .zalpha or .oggalpha file
    // written beside it.
    for (const char* res : {"assets/v/planes", "assets/v/clip"}) {
        SCOPED_TRACE(res);
        vk_Video video("video");
        video.SetRes(res);
        StartTree(&video);
        ASSERT_TRUE(video.GetTexture());
        // The coded frame is 48 x 32; the picture fills its top-left 36 x 20.
        const auto pixels = Frame([&] {
            // The backdrop is opaque blue, so pixels the video leaves transparent read as pure
            // blue.
            render->DrawTexture(blue, TopLeftAt(0, 0, width, height));
            video.Draw(*render, TopLeftAt(0, 0, 48, 32));
        });
        // Column 3 lies where alpha is 0 and shows the blue. Column 32 is opaque and shows the
        // video's grey of about 16.
        for (int32_t y : {2, 10, 17}) {
            EXPECT_TRUE(Near(Pixel(pixels, 3, y), {0, 0, 255, 255}));
            EXPECT_TRUE(Near(Pixel(pixels, 32, y), {16, 16, 16, 255}, 6));
            // Half alpha: half the grey over half the blue.
            EXPECT_TRUE(Near(Pixel(pixels, 18, y), {8, 8, 135, 255}, 10));
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(ExecutableWindowTest, TheScreenshotVariableWritesTheLastFrame) {
    // The executable needs a real display; without DISPLAY the test is skipped rather than failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run the window tests under xvfb-run";
    TempGameFolder folder;
    // The executable is copied into the temporary folder beside the assets written below, and made
    // runnable by its owner.
    fs::copy_file(VARNOK_EXECUTABLE, folder.root / "varnok");
    fs::permissions(folder.root / "varnok", fs::perms::owner_all);
    // Gamma 2, the player's setting, lays additive white at alpha 0.3 over the black frame.
    folder.Write("assets/config.json",
                 R"({"Varnok":{"gameName":"Shot"},"save_settings":{"folder":"Shot"},"default_settings":{"fullscreen":false}})");
    // The folder name matches save_settings.folder in the config, so the settings file written
    // here, with gamma 2, is the one the run picks up.
    const fs::path saves = folder.userData / "Hollowmere" / "Shot";
    fs::create_directories(saves);
    std::ofstream(saves / "settings.json") << R"({"fullscreen": false, "gamma": 2.0})";
    const fs::path shot = folder.root / "shot.png";
    // The frame count and screenshot path are set in this one command's environment. The paths are
    // single-quoted for the shell, the run starts from / so the working directory is not the game
    // folder, and all output is discarded.
    const std::string command = "cd / && VARNOK_FRAMES=5 VARNOK_SCREENSHOT='" + shot.string() + "' '" +
                                (folder.root / "varnok").string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A run killed by a signal leaves WIFEXITED false; only a normal exit has its code checked.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    vk_Image image;
    ASSERT_TRUE(ReadPngFile(shot, image));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);
    // The checked pixels are the first, one in the middle and the last, 4 bytes from the end. 1024
    // x 768 x 4 bytes halves to a multiple of 4, so the middle index is also a pixel start.
    for (size_t at : {size_t{0}, image.pixels.size() / 2, image.pixels.size() - 4}) {
        // 0.3 x 255 = 76.5 gives about 76 in blue and red. The bytes are B, G, R, A, so at + 2 is
        // red and at + 3 is alpha.
        EXPECT_NEAR(image.pixels[at], 76, 2);      // blue
        EXPECT_NEAR(image.pixels[at + 2], 76, 2);  // red
        EXPECT_EQ(image.pixels[at + 3], 255);
    }
}

}  // namespace

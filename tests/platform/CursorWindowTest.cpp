// The game cursor in the engine on a real window: drawn over the frame at the
// pointer, with SDL's own pointer hidden while the game draws its own.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "anim/Cursor.h"
#include "engine/Varnok_Impl.h"
#include "foundation/Config.h"
#include "platform/SdlWindowSystem.h"
#include "render/ResourceCache.h"
#include "scene/Scene.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"
#include "WindowTestSupport.h"

namespace {

class WindowedApplication : public vk_Application {
public:
    void GetWindowParams(vk_WindowParams& params, bool fullscreen) override {
        params = {fullscreen, 320, 240, "Varnok cursor test"};
    }
    void GetWindowParams(vk_WindowParams& params) override { GetWindowParams(params, false); }
    void Process(const vk_FrameTime&) override {}
};

TEST(CursorWindowTest, APictureShapeIsDrawnAtThePointerOverTheFrameAndSdlsPointerIsHidden) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run the window tests under xvfb-run";
    TempGameFolder folder;
    LogCapture log;
    vk_FileManager files;
    vk_ResourceCache cache;
    vk_Config config;
    vk_Scene scene;
    folder.Write("assets/cursors/arrow.png", MakePng(8, 8, 4, Fill(8, 8, {255, 0, 0, 255})));

    Varnok_Impl facade(std::make_unique<vk_SdlWindowSystem>(), &config);
    vk_Automation automation;
    automation.screenshotPath = (folder.root / "kept.png").string();  // keeps the frames readable
    facade.SetAutomation(automation);
    WindowedApplication application;
    facade.SetApplication(&application);
    facade.Init();
    std::filesystem::current_path(folder.root);  // start-up moved into the test program's folder
    vk_GraphicsDevice* device = facade.GetDevice();
    if (!device) GTEST_SKIP() << "no display device here";

    vk_Cursor* cursor = GetCursor();
    ASSERT_NE(cursor, nullptr);
    cursor->Load("assets/cursors/arrow", 2);
    cursor->SetShape(0);
    facade.HandleWindowEvent({vk_WindowEventType::MouseMove, 0, 100.0f, 60.0f});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    const auto frame = [&] {
        facade.Draw();
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(device->ReadBackBuffer(pixels, w, h));
        device->Present();
        return [pixels, w](int32_t x, int32_t y) {
            const size_t at = (static_cast<size_t>(y) * w + x) * 4;
            return Rgba{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
        };
    };
    const auto drawn = frame();
    // 8 x 8 around (100, 60): from (96, 56) to (103, 63).
    EXPECT_TRUE(Near(drawn(96, 56), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(drawn(103, 63), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(drawn(95, 60), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(drawn(104, 60), {0, 0, 0, 255}));

    // The player prefers the system pointer: SDL shows the shape's, nothing is drawn.
    cursor->SetSystemCursor(true);
    facade.HandleWindowEvent({vk_WindowEventType::MouseMove, 0, 101.0f, 60.0f});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());  // the standard arrow made for the shape
    const auto plain = frame();
    EXPECT_TRUE(Near(plain(100, 60), {0, 0, 0, 255}));

    facade.Shutdown();
    EXPECT_FALSE(log.Contains("Error:"));
}

}  // namespace

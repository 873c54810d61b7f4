// The main window on a real display: full screen and back, the single-instance
// lookup, display resolutions, closing, and a key typed into the window.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WindowTestSupport.h"

namespace {

using WindowSystemTest = WindowTest;

// Gathers events for up to `milliseconds` until `done` says enough.
template <typename Done>
std::vector<vk_WindowEvent> Gather(vk_WindowSystem& system, double milliseconds, Done done) {
    std::vector<vk_WindowEvent> events;
    const double end = system.GetTicks() + milliseconds;
    while (system.GetTicks() < end && !done(events)) {
        vk_WindowEvent event;
        while (system.PollEvent(event)) events.push_back(event);
        if (!done(events)) system.WaitForEvent(10);
    }
    return events;
}

bool XdotoolAvailable() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// The X server now and then refuses a connection right after another client left: try again then.
bool Xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " 2>/dev/null";
    for (int attempt = 0; attempt < 4; ++attempt)
        if (std::system(command.c_str()) == 0) return true;
    return false;
}

TEST_F(WindowSystemTest, FullScreenAndBackKeepsTheWindowWorking) {
    int32_t w = 0, h = 0;
    ASSERT_TRUE(system->GetWindowSize(w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    const vk_Resolution desktop = system->GetDesktopResolution();

    vk_WindowParams full = params;
    full.fullscreen = true;
    system->RestyleWindow(full);
    ASSERT_TRUE(device->Reset(full));
    EXPECT_TRUE(system->IsFullscreen());
    ASSERT_TRUE(system->GetWindowSize(w, h));
    EXPECT_EQ(w, static_cast<int32_t>(desktop.width));
    EXPECT_EQ(h, static_cast<int32_t>(desktop.height));
    // The back buffer keeps the size asked for; the picture is scaled into the screen.
    EXPECT_EQ(device->GetBackBufferWidth(), width);
    device->Clear(1, 0, 0, 1);
    device->Present();
    auto pixels = ReadBack();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(Near(Pixel(pixels, width - 1, height - 1), {255, 0, 0, 255}));

    // The pointer on the screen maps into the scaled picture: 1280 x 1024 shows 64 x 48 at 20 x from y = 32.
    if (desktop.width == 1280 && desktop.height == 1024 && XdotoolAvailable()) {
        Gather(*system, 100, [](const std::vector<vk_WindowEvent>&) { return false; });
        ASSERT_TRUE(Xdotool("mousemove 105 105 mousemove 100 100"));
        const auto moves = Gather(*system, 3000, [](const std::vector<vk_WindowEvent>& seen) {
            return !seen.empty() && seen.back().type == vk_WindowEventType::MouseMove && seen.back().x == 5;
        });
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back().type, vk_WindowEventType::MouseMove);
        EXPECT_EQ(moves.back().x, 5);
        EXPECT_EQ(moves.back().y, 3);
    }

    system->RestyleWindow(params);
    ASSERT_TRUE(device->Reset(params));
    EXPECT_FALSE(system->IsFullscreen());
    ASSERT_TRUE(system->GetWindowSize(w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    device->Clear(0, 0, 1, 1);
    device->Present();
    pixels = ReadBack();
    EXPECT_TRUE(Near(Pixel(pixels, 0, 0), {0, 0, 255, 255}));

    system->RequestClose();
    const auto sawQuit = [](const std::vector<vk_WindowEvent>& seen) {
        return std::any_of(seen.begin(), seen.end(),
                           [](const vk_WindowEvent& event) { return event.type == vk_WindowEventType::Quit; });
    };
    EXPECT_TRUE(sawQuit(Gather(*system, 2000, sawQuit)));
}

TEST_F(WindowSystemTest, ResolutionsComeFromTheDisplay) {
    const vk_Resolution desktop = system->GetDesktopResolution();
    const vk_Resolution largest = system->GetLargestResolution();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
    EXPECT_GE(largest.width, desktop.width);
    EXPECT_GT(largest.height, 0);
    EXPECT_EQ(desktop.unused, 0);
}

TEST_F(WindowSystemTest, SingleInstanceFinderFindsTheWindowOfClassAndTitle) {
    // Tests may run side by side on one display: the title is this process's own.
    const std::string title = "Varnok finder " + std::to_string(getpid()) + " \xC3\xA9t\xC3\xA9";
    EXPECT_FALSE(system->RaiseExistingWindow("Varnok", title));

    vk_SdlWindowSystem other;
    ASSERT_TRUE(other.CreateMainWindow({false, 32, 32, title}));
    EXPECT_TRUE(system->RaiseExistingWindow("Varnok", title));
    EXPECT_FALSE(system->RaiseExistingWindow("Varnok", title + " "));
    EXPECT_FALSE(system->RaiseExistingWindow("Varnok", title.substr(0, title.size() - 1)));
    EXPECT_FALSE(system->RaiseExistingWindow("Other", title));
    other.DestroyMainWindow();
    EXPECT_FALSE(system->RaiseExistingWindow("Varnok", title));
}

// A key typed by another program reaches the window as the engine's events.
TEST_F(WindowSystemTest, TypedKeyArrivesTranslated) {
    const unsigned long id = system->GetX11Window();
    ASSERT_NE(id, 0u);
    if (!XdotoolAvailable()) GTEST_SKIP() << "xdotool is not installed";
    // Drain what the window said when it opened.
    Gather(*system, 200, [](const std::vector<vk_WindowEvent>&) { return false; });

    ASSERT_TRUE(Xdotool("key --window " + std::to_string(id) + " Escape"));
    const auto events = Gather(*system, 3000, [](const std::vector<vk_WindowEvent>& seen) {
        for (const auto& event : seen)
            if (event.type == vk_WindowEventType::KeyUp) return true;
        return false;
    });
    std::vector<std::pair<vk_WindowEventType, int>> keys;
    for (const auto& event : events)
        if (event.type == vk_WindowEventType::KeyDown || event.type == vk_WindowEventType::Character ||
            event.type == vk_WindowEventType::KeyUp)
            keys.emplace_back(event.type, event.code);
    const std::vector<std::pair<vk_WindowEventType, int>> expected = {
        {vk_WindowEventType::KeyDown, 27}, {vk_WindowEventType::Character, 27}, {vk_WindowEventType::KeyUp, 27}};
    EXPECT_EQ(keys, expected);
}

}  // namespace

#pragma once
// The sample game's moving art: the lantern's flickering flame (a frame
// animation), the toy windmill on the window sill (a vector-style animation)
// and the pointer shapes (an arrow, a pointing hand and an animated hand
// holding a twinkling star). Painted from code like the other pictures.

#include <array>
#include <filesystem>
#include <string>

// Every file this writes, relative to the assets folder.
inline constexpr std::array<const char*, 15> vk_artAnimatedFiles = {
    "anims/lantern.xml",        "anims/lantern_frames.xml",        "anims/lantern_page.png",
    "anims/windmill.xml",       "anims/windmill_body.png",         "anims/windmill_sail.png",
    "anims/windmill_hub.png",   "anims/windmill_glow.png",         "anims/windmill_spark.png",
    "anims/LICENSE.txt",        "pictures/cursor_arrow.png",       "pictures/cursor_hand.png",
    "pictures/cursor_busy.xml", "pictures/cursor_busy_frames.xml", "pictures/cursor_busy_page.png"};

// The windmill's parts as the animation places them, shared with the tests
// that look for the sail in the game's screenshots.
struct vk_WindmillLayout {
    static constexpr float hubX = 28.0f;  // the hub, in the body picture's pixels
    static constexpr float hubY = 22.0f;
    static constexpr float bodyWidth = 56.0f;
    static constexpr float bodyHeight = 92.0f;
    static constexpr float sailWidth = 18.0f;
    static constexpr float sailHeight = 48.0f;
    static constexpr float sailPivotX = 3.5f;  // where the sail's stock meets the hub, in its picture
    static constexpr float sailPivotY = 52.0f;
};

// Writes the files above below `assets`, making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeAnimatedArt(const std::filesystem::path& assets, std::string& error);

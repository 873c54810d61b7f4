#pragma once
// The pictures around the sample game's rooms: the study below the attic, the
// attic's door down to it (shut and open), the main menu's backdrop, buttons
// and dark panel, the loading card, and the intro clip with its subtitle file
// (IntroClip.h). Painted from code like the other pictures.

#include <array>
#include <filesystem>
#include <string>

#include "varnok-art/Painter.h"

// Every file this writes, relative to the assets folder.
inline constexpr std::array<const char*, 11> vk_artShellFiles = {
    "pictures/study.png",      "pictures/door_closed.png", "pictures/door_open.png", "pictures/menu.png",
    "pictures/button.png",     "pictures/button_hover.png", "pictures/panel_dark.png", "pictures/loading.png",
    "videos/intro.ogg",        "videos/intro.srt",          "videos/LICENSE.txt"};

// The study on the 1024 x 768 canvas: the middles of the six empty places
// where hidden things can lie (a gap on the bookcase, the window sill, the
// desk, the rug, the footstool and a step of the stairs), and the stairs up
// to the attic, the way back, as a middle and half sizes.
struct vk_StudyLayout {
    static constexpr int spotCount = 6;
    static constexpr float spotX[spotCount] = {190.0f, 446.0f, 650.0f, 560.0f, 128.0f, 948.0f};
    static constexpr float spotY[spotCount] = {334.0f, 274.0f, 444.0f, 652.0f, 566.0f, 474.0f};
    static constexpr float backX = 944.0f;
    static constexpr float backY = 325.0f;
    static constexpr float backHalfWidth = 84.0f;
    static constexpr float backHalfHeight = 285.0f;
};

// The attic's door on the wall under the shelf, placed by its middle; the
// padlock (at 808, 455) hangs on its hasp. Both pictures are this size.
struct vk_DoorLayout {
    static constexpr float x = 782.0f;
    static constexpr float y = 474.0f;
    static constexpr int width = 172;
    static constexpr int height = 148;
};

// Writes the files above below `assets`, making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeShellArt(const std::filesystem::path& assets, std::string& error);

namespace vk_art {

// A translucent dark panel filling the canvas (`size`), with a thin warm rim:
// painted in one pass, as stacked translucent layers would add up their alphas.
void PaintPanel(Canvas& c, V2 size, float radius, float alpha);

// The lantern house, standing on (`foot`), `scale` times its 300 pixels: a
// dark shape under the night sky with its attic window, the study's window
// and the lantern by the door alight.
void PaintLanternHouse(Canvas& c, V2 foot, float scale);

// The game's emblem around `centre`, `radius` pixels: a tin lantern burning in
// a brass ring, or with `ring` false the lantern alone in its glow.
void PaintLanternEmblem(Canvas& c, V2 centre, float radius, bool ring);

}  // namespace vk_art

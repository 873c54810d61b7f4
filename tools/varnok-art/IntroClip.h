#pragma once
// The sample game's intro clip ("videos/intro.ogg"): clouds drifting over the
// lantern house at night, and the game's emblem fading in over them in the
// first two seconds; its subtitle file ("videos/intro.srt") names one line of
// the string table. The game scales the clip up to its canvas.

#include <filesystem>
#include <string>

struct vk_IntroClipLayout {
    static constexpr int width = 512;
    static constexpr int height = 384;
    static constexpr int fps = 25;
    static constexpr int frames = 100;
    static constexpr float emblemX = 256.0f;  // the emblem's middle and radius on the clip's picture
    static constexpr float emblemY = 150.0f;
    static constexpr float emblemRadius = 80.0f;
    static constexpr float fadeEnd = 2.0f;  // seconds until the emblem is whole
    static constexpr double subtitleStart = 1.0;
    static constexpr double subtitleEnd = 3.5;
};

// The string-table id of the subtitle line.
inline constexpr const char* vk_introSubtitleId = "intro_subtitle";

// Writes the clip, its subtitle file and the folder's licence note below
// `assets` ("videos/..."), making the folder. On failure `error` names the
// file and the reason.
bool vk_MakeIntroClip(const std::filesystem::path& assets, std::string& error);

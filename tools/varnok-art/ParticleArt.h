#pragma once
// The sample game's particle effects: dust motes drifting in the lamp's light
// (a random-emitter system, "particles/dust.xml"), the sparkles that burst
// where a found thing was (a scripted system, "particles/sparkles.xml"), smoke
// curling up from the lantern (an emitter-table system, "particles/smoke.xml")
// and the weather outside the window, rain and then snow ("particles/rain.xml",
// "particles/snow.xml"), with their pictures ("pictures/mote.png",
// "pictures/smoke.png", "pictures/raindrop.png", "pictures/snowflake.png"); the
// sparkles use the glint picture.

#include <filesystem>
#include <string>

// The middle of the dust's cloud on the canvas, and its half-width and half-height.
struct vk_DustLayout {
    static constexpr float x = 372.0f;
    static constexpr float y = 440.0f;
    static constexpr float halfWidth = 100.0f;
    static constexpr float halfHeight = 60.0f;
};

// The glass of the attic window on the canvas: its middle, half-width and half-height.
struct vk_WindowLayout {
    static constexpr float x = 205.0f;
    static constexpr float y = 200.0f;
    static constexpr float halfWidth = 109.0f;
    static constexpr float halfHeight = 114.0f;
};

// Where the smoke leaves the lantern's cap on the canvas.
struct vk_SmokeLayout {
    static constexpr float x = 936.0f;
    static constexpr float y = 312.0f;
};

// Writes the files above below `assets`, making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeParticleArt(const std::filesystem::path& assets, std::string& error);

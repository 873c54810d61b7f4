#pragma once
// The sample game's particle effects: dust motes drifting in the lamp's light
// (a random-emitter system, "particles/dust.xml") and the sparkles that burst
// where a found thing was (a scripted system, "particles/sparkles.xml"), with
// the mote picture ("pictures/mote.png"); the sparkles use the glint picture.

#include <filesystem>
#include <string>

// The middle of the dust's cloud on the canvas, and its half-width and half-height.
struct vk_DustLayout {
    static constexpr float x = 372.0f;
    static constexpr float y = 440.0f;
    static constexpr float halfWidth = 100.0f;
    static constexpr float halfHeight = 60.0f;
};

// Writes the files above below `assets`, making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeParticleArt(const std::filesystem::path& assets, std::string& error);

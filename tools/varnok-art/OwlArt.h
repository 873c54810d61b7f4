#pragma once
// The owl on the attic's shelf, a complex animation ("anims/owl.xml"): a body
// that breathes, a head that turns about its neck and blinks, two wings about
// their shoulders, and feathers that come loose when it flaps. Painted from
// code like the other pictures.

#include <array>
#include <filesystem>
#include <string>

// Every file this writes, relative to the assets folder.
inline constexpr std::array<const char*, 6> vk_artOwlFiles = {"anims/owl.xml",      "anims/owl_body.png",
                                                              "anims/owl_head.png", "anims/owl_lids.png",
                                                              "anims/owl_wing.png", "anims/owl_feather.png"};

// The owl's parts as the animation places them, from the middle of its feet,
// shared with the tests that look for it in the game's screenshots.
struct vk_OwlLayout {
    static constexpr float bodyY = -33.0f;     // the body picture's middle
    static constexpr float bodyWidth = 56.0f;  // its size
    static constexpr float bodyHeight = 66.0f;
    static constexpr float shoulderX = 21.0f;   // each wing turns about its shoulder, this far to the side
    static constexpr float shoulderY = -45.0f;  // and this high
    static constexpr float wingLength = 40.0f;
    static constexpr float flapAngle = 1.6f;   // radians the wings rise at the top of a beat
    static constexpr float flapBeat = 0.4f;    // seconds from one top of a beat to the next
    static constexpr float flapLength = 3.2f;  // the whole flap, feathers settling included
};

// Writes the files above below `assets`, making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeOwlArt(const std::filesystem::path& assets, std::string& error);

#pragma once
// The sample game's pictures, curtain grid and sounds, painted and synthesised
// from code so that the repository keeps no binary asset. Every run writes the
// same bytes: all randomness comes from fixed seeds.

#include <array>
#include <filesystem>
#include <string>

// The hidden items, each written as "pictures/items/<name>.png".
inline constexpr std::array<const char*, 12> vk_artItemNames = {"ring",    "star",  "moon",   "bell", "cup",   "leaf",
                                                                "feather", "apple", "candle", "gem",  "heart", "shell"};

// Writes every picture, the grid file, the animations (AnimatedArt.h), the
// licence notes and the sounds below `assetsFolder` ("pictures/...",
// "anims/...", "sounds/..."), making the folders. On failure
// `error` names the file and the reason.
bool vk_MakeArt(const std::string& assetsFolder, std::string& error);

// Writes the executable's icon (a closed padlock, 128 x 128) as a Windows
// icon file holding one PNG picture.
bool vk_WriteArtIcon(const std::filesystem::path& file, std::string& error);

// Makes `folder` and the folders above it; on failure `error` names it and says why.
bool vk_MakeArtFolder(const std::filesystem::path& folder, std::string& error);

// Writes a text file whole; on failure `error` names it.
bool vk_WriteArtText(const std::filesystem::path& path, const std::string& text, std::string& error);

// Writes the licence note of a folder of generated content ("LICENSE.txt"):
// `what` ("These pictures and animations") is dedicated to the public domain.
bool vk_WriteArtLicence(const std::filesystem::path& folder, const std::string& what, std::string& error);

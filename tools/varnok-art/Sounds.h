#pragma once
// The sample game's sounds, synthesised: mono samples from -1 to 1 at kRate.

#include <vector>

namespace vk_art {

constexpr long kRate = 44100;

// A bright, soft pling of 0.18 s.
std::vector<float> Click();
// 4 s of night ambience that loops without a seam.
std::vector<float> Ambience();

}  // namespace vk_art

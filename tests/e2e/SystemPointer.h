#pragma once
// What the X server shows as the pointer, asked through its cursor-image
// extension: the pointer the player actually sees, whoever set it.

#include <cstdint>
#include <optional>

// True when the pointer shown now is fully transparent (hidden), false when
// any of its pixels shows; nothing when the display or its extension cannot
// be asked.
std::optional<bool> SystemPointerIsHidden();

// A fingerprint of the pointer's picture (its size and pixels), so that two
// shapes can be told apart; nothing when it cannot be asked.
std::optional<uint64_t> SystemPointerPicture();

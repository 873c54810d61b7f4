#pragma once
// The protective layouts of files the engine writes for the player:
// - Checked: a 16-character decimal checksum of the payload, then the payload;
// - Scrambled: every byte shifted by a keystream derived from the save key;
// - CheckedScrambled: the Checked layout, then all of it scrambled.

#include <cstdint>
#include <string>

namespace vk_SaveContainer {

// Sum of the payload bytes, each 0 to 255.
int64_t Checksum(const char* data, size_t size);

// Puts the checksum header in front of the payload.
void AddChecksumHeader(std::string& bytes);
// Verifies and removes the header; false (buffer untouched) when the buffer is
// 16 bytes or shorter or the header does not match the payload.
bool StripChecksumHeader(std::string& bytes);

// Adds (sign +1) or subtracts (sign -1) the keystream of `key` to every byte.
// Every buffer starts from the same keystream position.
void Scramble(std::string& bytes, int sign, const std::string& key);

// The engine's save key.
const std::string& SaveKey();

}  // namespace vk_SaveContainer

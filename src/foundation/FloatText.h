#pragma once
// Text of a float exactly as the C library's "%g" prints it (six significant
// digits, shortest of fixed and exponent form), without going through printf:
// float texts are written for every number of every saved document.

#include <cstddef>

// Writes the text into `buffer` (not terminated) and returns its length.
size_t vk_FormatFloat(char (&buffer)[32], float value);

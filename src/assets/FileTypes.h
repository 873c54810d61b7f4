#pragma once
// Shared vocabulary of the file manager and its providers.

#include <cstdio>
#include <memory>
#include <string>

enum class vk_FileStatus : int32_t { Ok = 0, NotFound = 1, Corrupted = 2 };

// How the bytes of a file are stored (see SaveContainer.h for the layouts).
enum class vk_FileEncoding : int32_t { Plain = 0, Scrambled = 1, Checked = 2, CheckedScrambled = 3 };

// An open C stream, closed when the handle goes.
struct vk_FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using vk_FileHandle = std::unique_ptr<FILE, vk_FileCloser>;

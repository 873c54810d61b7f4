#pragma once
// The tests' edits of the process environment and their temporary folders,
// the same on every target.

#include <filesystem>
#include <string>

void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);
// A new empty folder of a name no one else has, in the system's temporary folder.
std::filesystem::path MakeTemporaryFolder(const std::string& prefix);
// Whether names differing only in case are different files in `folder`
// (not so on Windows, nor on some other systems' file systems).
bool FileNamesAreCaseSensitive(const std::filesystem::path& folder);

// The assets archive over arbitrary bytes: the input becomes "assets/data.pck"
// of a private game folder, a file manager opens it, and every entry the
// archive lists is read, together with a few fixed names. Reading the same
// entry twice must give the same answer.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/DataProviderArchive.h"
#include "assets/FileManager.h"
#include "FuzzSupport.h"

namespace {

std::string g_folder;  // the private working directory, removed at exit

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

void ReadTwice(vk_FileManager& files, const std::string& path) {
    std::string first;
    std::string second;
    const vk_FileStatus status = files.ReadData(path, first, vk_FileEncoding::Plain);
    if (files.ReadData(path, second, vk_FileEncoding::Plain) != status || first != second) std::abort();
    if (status != vk_FileStatus::Ok && !first.empty()) std::abort();
    files.Exists(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    g_folder = MakePrivateFolder().string();
    std::filesystem::create_directories(g_folder + "/assets");
    if (chdir(g_folder.c_str()) != 0) std::abort();
    setenv("XDG_DATA_HOME", (g_folder + "/userdata").c_str(), 1);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* archive = std::fopen("assets/data.pck", "wb");
    if (!archive || std::fwrite(data, 1, size, archive) != size || std::fclose(archive) != 0) std::abort();

    vk_FileManager files;
    const auto& readers = files.GetReaders();
    if (readers.size() == 3) {
        const auto* provider = dynamic_cast<const vk_DataProviderArchive*>(readers[2].get());
        if (!provider) std::abort();
        for (const std::string& entry : provider->GetEntries()) ReadTwice(files, entry);
    }
    for (const char* path : {"assets/a.txt", "Assets/A.TXT", "assets\\a.txt", "assets/config.json", "assets/data.pck",
                             "assets/", ""})
        ReadTwice(files, path);
    return 0;
}

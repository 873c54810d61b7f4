// varnok-pack <game-folder> [output.pck]
// Packs every file under <game-folder>/assets into the archive the engine
// reads (by default <game-folder>/assets/data.pck), with the build's password,
// but for the files the engine opens only on the disk (sounds, video clips):
// those must ship loose, and one line for each such kind says so.

#include <cstdio>
#include <string>

#include "Settings.h"
#include "pack/ArchivePacker.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: varnok-pack <game-folder> [output.pck]\n");
        return 2;
    }
    const std::string gameFolder = argv[1];
    const std::string output = argc == 3 ? std::string(argv[2]) : gameFolder + "/assets/data.pck";

    const vk_PackReport report = vk_PackGameFolder(gameFolder, output, vk_settings::archivePassword);
    for (const std::string& warning : report.warnings) std::fprintf(stderr, "varnok-pack: warning: %s\n", warning.c_str());
    if (!report.error.empty()) {
        std::fprintf(stderr, "varnok-pack: error: %s\n", report.error.c_str());
        return 1;
    }
    for (const std::string& entry : report.entries) std::printf("%s\n", entry.c_str());
    for (const vk_LooseGroup& group : report.leftLoose) std::printf("%s\n", vk_DescribeLoose(group).c_str());
    std::printf("packed %zu files (%llu bytes) into %s\n", report.entries.size(),
                static_cast<unsigned long long>(report.bytes), output.c_str());
    return 0;
}

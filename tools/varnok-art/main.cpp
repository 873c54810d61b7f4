// varnok-art <assets-folder>
// varnok-art --icon <file.ico>
// Paints the sample game's pictures, curtain grid and animations and
// synthesises its sounds into "pictures/", "anims/" and "sounds/" below the
// folder. The output is the
// same on every run, so the build can make it instead of keeping binary files.
// With --icon it writes only the Windows executable's icon.

#include <cstdio>
#include <string>

#include "varnok-art/Art.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[1]) == "--icon")) {
        std::fprintf(stderr, "usage: varnok-art <assets-folder> | varnok-art --icon <file.ico>\n");
        return 2;
    }
    std::string error;
    if (!(argc == 3 ? vk_WriteArtIcon(argv[2], error) : vk_MakeArt(argv[1], error))) {
        std::fprintf(stderr, "varnok-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// varnok-font <font.ttf|font.otf> <output.vkfnt>
// Scrambles a TrueType or OpenType font with the build's font key into the
// ".vkfnt" file the engine reads. The font must be one the engine can open,
// and the written file is read back as the engine reads it before the tool
// reports success.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"
#include "render/FontFile.h"
#include "render/FreeType.h"

namespace {

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varnok-font <font.ttf|font.otf> <output.vkfnt>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    std::string plain;
    if (!ReadFile(input, plain) || plain.empty()) {
        std::fprintf(stderr, "varnok-font: error: cannot read %s\n", input.c_str());
        return 1;
    }
    vk_FreeType freeType;
    if (!vk_Font::OpenFace(std::vector<uint8_t>(plain.begin(), plain.end()))) {
        std::fprintf(stderr, "varnok-font: error: %s is not a font the engine can open\n", input.c_str());
        return 1;
    }

    const std::string scrambled = vk_FontFile::Scramble(plain, vk_FontFile::Key());
    if (!WriteFile(output, scrambled)) {
        std::fprintf(stderr, "varnok-font: error: cannot write %s\n", output.c_str());
        return 1;
    }
    std::string written;
    const std::vector<uint8_t> readBack =
        ReadFile(output, written) ? vk_FontFile::Descramble(written, vk_FontFile::Key()) : std::vector<uint8_t>();
    if (readBack != std::vector<uint8_t>(plain.begin(), plain.end())) {
        std::fprintf(stderr, "varnok-font: error: %s does not read back as %s\n", output.c_str(), input.c_str());
        std::remove(output.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes) from %s\n", output.c_str(), scrambled.size(), input.c_str());
    return 0;
}

#include "render/FontFile.h"

#include "Settings.h"

namespace vk_FontFile {

namespace {

// Two's-complement wrap to 32 bits, without signed overflow anywhere.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The fixed mixing function that moves every key value on by one block. Only
// multiplications, additions and truncating divisions, each done in 64 bits
// with operands small enough that nothing overflows: the divisions bring the
// high bits down so that the low byte, which becomes the key byte, depends on
// all of them.
int32_t Mix(int32_t value) {
    const int32_t a = Wrap(static_cast<int64_t>(value) * 1103515245 + 12345);
    const int32_t b = Wrap(static_cast<int64_t>(a) + static_cast<int64_t>(a / 65536) * 40503);
    const int32_t c = Wrap(static_cast<int64_t>(b) * 747796405 + 1013904223);
    return Wrap(static_cast<int64_t>(c) + static_cast<int64_t>(c / 8192) * 2654435 + c / 1048576);
}

// Walks the block layout for both directions: the key values start as the key's
// bytes and are mixed at the start of every block.
class KeyStream {
public:
    explicit KeyStream(std::string_view key) : values(key.size()), bytes(key.size()) {
        for (size_t k = 0; k < key.size(); ++k) values[k] = static_cast<unsigned char>(key[k]);
    }

    void NextBlock() {
        for (size_t k = 0; k < values.size(); ++k) {
            values[k] = Mix(values[k]);
            bytes[k] = static_cast<uint8_t>(values[k] & 0xFF);
        }
    }
    size_t Length() const { return values.size(); }
    uint8_t Byte(size_t position) const { return bytes[position]; }

private:
    std::vector<int32_t> values;
    std::vector<uint8_t> bytes;
};

}  // namespace

std::vector<uint8_t> Descramble(std::string_view scrambled, std::string_view key) {
    KeyStream stream(key);
    const size_t length = stream.Length();
    std::vector<uint8_t> plain;
    plain.reserve(scrambled.size());
    size_t position = length + 1;  // the first byte starts a block
    for (char c : scrambled) {
        if (position == length + 1) {
            stream.NextBlock();
            position = 0;
        }
        if (position < length) plain.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) - stream.Byte(position)));
        ++position;
    }
    return plain;
}

std::string Scramble(std::string_view plain, std::string_view key) {
    KeyStream stream(key);
    const size_t length = stream.Length();
    std::string scrambled;
    if (length == 0) return scrambled;
    scrambled.reserve(plain.size() + plain.size() / length + 1);
    size_t position = length;  // the first byte starts a block
    for (char c : plain) {
        if (position == length) {
            stream.NextBlock();
            position = 0;
        }
        scrambled.push_back(static_cast<char>(static_cast<uint8_t>(c) + stream.Byte(position)));
        // The filler ends every full block; its value is never read.
        if (++position == length) scrambled.push_back(static_cast<char>(stream.Byte(0) ^ stream.Byte(length - 1)));
    }
    return scrambled;
}

std::string_view Key() { return vk_settings::fontKey; }

}  // namespace vk_FontFile

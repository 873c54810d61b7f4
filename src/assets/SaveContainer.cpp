#include "assets/SaveContainer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Settings.h"

namespace vk_SaveContainer {

namespace {

constexpr size_t headerLength = 16;
constexpr size_t maxKeyLength = 512;

// The fixed mixing function of the scrambler: a 32-bit avalanche hash.
int32_t Mix(int32_t input) {
    auto x = static_cast<uint32_t>(input);
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<int32_t>(x);
}

void MixAll(std::vector<int32_t>& entries) {
    for (size_t k = 0; k < entries.size(); ++k)
        entries[k] = Mix(static_cast<int32_t>(static_cast<uint32_t>(k) + static_cast<uint32_t>(entries[k])));
}

}  // namespace

int64_t Checksum(const char* data, size_t size) {
    // A 64-bit sum: a 32-bit one wraps negative beyond 8 MB of payload, and its
    // 17-character text no longer fits the 16-character header. Below that the
    // digits are the same.
    int64_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += static_cast<unsigned char>(data[i]);
    return sum;
}

void AddChecksumHeader(std::string& bytes) {
    char header[32];
    std::snprintf(header, sizeof header, "%.16lld", static_cast<long long>(Checksum(bytes.data(), bytes.size())));
    bytes.insert(0, header, headerLength);
}

bool StripChecksumHeader(std::string& bytes) {
    if (bytes.size() <= headerLength) return false;
    const std::string header = bytes.substr(0, headerLength);  // stops a read at the header's end
    const long long stored = std::strtoll(header.c_str(), nullptr, 10);
    if (stored != Checksum(bytes.data() + headerLength, bytes.size() - headerLength)) return false;
    bytes.erase(0, headerLength);
    return true;
}

void Scramble(std::string& bytes, int sign, const std::string& key) {
    const size_t count = key.size() < maxKeyLength ? key.size() : maxKeyLength;
    if (count == 0) return;
    std::vector<int32_t> entries(count);
    for (size_t k = 0; k < count; ++k) entries[k] = static_cast<signed char>(key[k]);
    MixAll(entries);
    MixAll(entries);
    size_t position = 0;
    for (char& byte : bytes) {
        const auto offset = static_cast<uint8_t>(entries[position] & 0xFF);
        byte = static_cast<char>(static_cast<uint8_t>(byte) + (sign > 0 ? offset : -offset));
        if (++position == count) {
            MixAll(entries);
            position = 0;
        }
    }
}

const std::string& SaveKey() {
    static const std::string key(vk_settings::saveKey);
    return key;
}

}  // namespace vk_SaveContainer

#include "assets/InStream.h"

#include "foundation/FileSystem.h"

int32_t vk_InFileStream::GetPosition() {
    // A zero-length seek from where we are; the answer is its result, not a position.
    return std::fseek(file.get(), 0, SEEK_CUR);
}

bool vk_InFileStream::Seek(int64_t offset) { return vk_SeekFile(file.get(), offset, SEEK_SET); }

size_t vk_InFileStream::Read(size_t count, void* memory) { return std::fread(memory, 1, count, file.get()); }

bool vk_InFileStream::Read(size_t count, std::string& buffer) {
    buffer.resize(count);
    const size_t got = std::fread(buffer.data(), 1, count, file.get());
    buffer.resize(got);
    return got > 0;
}

#pragma once
// Incremental reading of a loose or saved file (the video player streams).

#include <cstdint>
#include <string>

#include "assets/FileTypes.h"

class vk_InStreamInterface {
public:
    virtual ~vk_InStreamInterface() = default;
    // Two queries no engine code relies on; a file stream answers 0.
    virtual int32_t GetSize() = 0;
    virtual int32_t GetPosition() = 0;
    virtual bool IsEnd() = 0;
    // Absolute seek; true on success.
    virtual bool Seek(int64_t offset) = 0;
    // Reads up to `count` bytes into `memory`; returns the number read.
    virtual size_t Read(size_t count, void* memory) = 0;
    // Reads up to `count` bytes into `buffer`, sized to what was read; true when
    // anything was.
    virtual bool Read(size_t count, std::string& buffer) = 0;
};

class vk_InFileStream final : public vk_InStreamInterface {
public:
    explicit vk_InFileStream(vk_FileHandle handle) : file(std::move(handle)) {}

    int32_t GetSize() override { return 0; }
    int32_t GetPosition() override;
    bool IsEnd() override { return std::feof(file.get()) != 0; }
    bool Seek(int64_t offset) override;
    size_t Read(size_t count, void* memory) override;
    bool Read(size_t count, std::string& buffer) override;

private:
    vk_FileHandle file;
};

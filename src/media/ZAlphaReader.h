#pragma once
// Reads the alpha planes of a ".zalpha" file: for every frame a little-endian
// 32-bit length and that many bytes of zlib data that inflate to exactly one
// byte per pixel of the coded frame. A plane is read through a bounded buffer:
// a length no plane of this size can need is refused before anything is read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vk_InStreamInterface;

class vk_ZAlphaReader {
public:
    // `label` names the file in log lines; planes are `width` x `height` bytes.
    vk_ZAlphaReader(std::shared_ptr<vk_InStreamInterface> stream, std::string label, int32_t width, int32_t height);

    // Steps over the next plane without inflating it; false at the end of the file.
    bool Skip();
    // Inflates the next plane into `GetPlane`; false at the end of the file or
    // for a plane that does not inflate to width x height (logged once).
    bool Read();
    // Back to the first plane.
    bool Rewind();

    // One byte per pixel, rows of `width`, in the colour frame's row order.
    const uint8_t* GetPlane() const { return plane.data(); }

private:
    // The next plane's length; false at the end of the file or when no plane of this size is that long.
    bool ReadLength(uint32_t& length);
    bool Refuse(const char* why);

    std::shared_ptr<vk_InStreamInterface> stream;
    std::string label;
    int32_t width;
    int32_t height;
    uint64_t offset = 0;  // where the next plane's length is
    int32_t index = 0;    // the next plane's number, for log lines
    size_t maxLength;
    std::vector<uint8_t> plane;
    std::string packed;
    bool refusalLogged = false;
};

#pragma once
// Turns a decoded Y'CbCr frame into 32-bit pixels (memory order blue, green,
// red, alpha) with integer tables: every channel is
//   clamp((298 (Y - 16) + a (C1 - 128) + b (C2 - 128) + 128) >> 8)
// with the products looked up, not multiplied. Rows are walked through row
// pointers, and with halved chroma two pixels share one chroma lookup; the
// result is exactly that of the formula for every pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One plane as the decoder hands it out.
struct vk_YuvPlane {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next
};

// Planes Y', Cb, Cr, and how the two chroma planes are sampled: a shift of 1
// halves that coordinate (4:2:0 halves both, 4:2:2 only x, 4:4:4 neither).
struct vk_YuvImage {
    std::array<vk_YuvPlane, 3> planes;
    int32_t chromaShiftX = 0;
    int32_t chromaShiftY = 0;
};

class vk_YuvConverter {
public:
    vk_YuvConverter();

    // Writes the colour image's frame into `out` (rows of the luma width,
    // 4 bytes a pixel). Alpha comes from `alphaPlane` (one byte a pixel, rows
    // of the luma width), else from `alphaClip` (the red of its Y' and Cr at
    // the pixel; it must have the colour image's size), else is 255. A pixel
    // whose alpha is 0 is left as `out` holds it.
    void Convert(const vk_YuvImage& colour, const uint8_t* alphaPlane, const vk_YuvImage* alphaClip,
                 uint8_t* out) const;

    // The red of one Y', Cr pair, as an alpha clip's value.
    uint8_t Red(uint8_t luma, uint8_t cr) const { return Clamp(lumaTerm[luma] + crRed[cr]); }

private:
    uint8_t Clamp(int32_t sum) const { return clamp[static_cast<size_t>((sum >> 8) + clampOffset)]; }
    void AlphaRow(const vk_YuvImage& alphaClip, int32_t row, uint8_t* alpha) const;
    template <bool halfX>
    void Row(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha, uint8_t* out,
             int32_t width) const;

    // 298 i - 4640 carries the rounding term; the chroma tables are
    // 516 i - 66048, 409 i - 52352, 208 i - 26624 and 100 i - 12800.
    std::array<int32_t, 256> lumaTerm{}, cbBlue{}, crRed{}, crGreen{}, cbGreen{};
    // Covers every sum the tables can make, (-4640 - 66048) >> 8 = -277 up to
    // (71350 + 65532) >> 8 = 534, with room on both sides.
    static constexpr int32_t clampOffset = 384;
    std::array<uint8_t, 1024> clamp{};
    mutable std::vector<uint8_t> alphaRow;
};

/*
 * Builds the five product tables and the clamp table once, in the constructor. Convert walks the
 * frame row by row, chooses the luma, chroma and alpha rows for each, and hands them to Row. The
 * halved-x form of Row shares one chroma lookup between a pair of pixels. An alpha row comes from
 * a plane, from the red of an alpha clip through AlphaRow, or from a row of 255 kept in a reused
 * member buffer.
 */
#include "media/YuvConverter.h"

#include <algorithm>
#include <cstddef>

vk_YuvConverter::vk_YuvConverter() {
    // Example: Y' 235 with Cb = Cr = 128 gives lumaTerm 65390 and zero chroma terms, so Clamp
    // yields 65390 >> 8 = 255. Y' 16 gives 128, which shifts to 0.
    for (int32_t i = 0; i < 256; ++i) {
        lumaTerm[i] = 298 * i - 4640;
        cbBlue[i] = 516 * i - 66048;
        crRed[i] = 409 * i - 52352;
        crGreen[i] = 208 * i - 26624;
        cbGreen[i] = 100 * i - 12800;
    }
    // Entry i holds i - 384 held to 0..255, so Clamp's index (sum >> 8) + 384 stays inside the
    // 1024 entries for every sum the tables can make.
    for (int32_t i = 0; i < static_cast<int32_t>(clamp.size()); ++i)
        clamp[static_cast<std::size_t>(i)] = static_cast<uint8_t>(std::clamp(i - clampOffset, 0, 255));
}

void vk_YuvConverter::AlphaRow(const vk_YuvImage& alphaClip, int32_t row, uint8_t* alpha) const {
    const vk_YuvPlane& lumaPlane = alphaClip.planes[0];
    const vk_YuvPlane& crPlane = alphaClip.planes[2];
    const uint8_t* luma = lumaPlane.data + static_cast<std::ptrdiff_t>(row) * lumaPlane.stride;
    // Only Y' and Cr are read, since red needs no Cb. The chroma row and column follow the alpha
    // clip's own shifts.
    const uint8_t* cr = crPlane.data + static_cast<std::ptrdiff_t>(row >> alphaClip.chromaShiftY) * crPlane.stride;
    const int32_t shift = alphaClip.chromaShiftX;
    for (int32_t x = 0; x < lumaPlane.width; ++x) alpha[x] = Red(luma[x], cr[x >> shift]);
}

template <bool halfX>
void vk_YuvConverter::Row(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                          uint8_t* out, int32_t width) const {
    auto pixel = [&](int32_t x, int32_t blue, int32_t green, int32_t red) {
        const uint8_t a = alpha[x];
        if (a == 0) return;
        const int32_t y = lumaTerm[luma[x]];
        uint8_t* p = out + static_cast<std::ptrdiff_t>(x) * 4;
        p[0] = Clamp(y + blue);
        p[1] = Clamp(y - green);
        p[2] = Clamp(y + red);
        p[3] = a;
    };
    int32_t x = 0;
    if constexpr (halfX) {
        // Two pixels share each chroma sample.
        for (; x + 1 < width; x += 2) {
            const uint8_t u = cb[x >> 1], v = cr[x >> 1];
            const int32_t blue = cbBlue[u], green = crGreen[v] + cbGreen[u], red = crRed[v];
            pixel(x, blue, green, red);
            pixel(x + 1, blue, green, red);
        }
        // With an odd width the last pixel has no partner and takes chroma sample x >> 1 alone;
        // width 5 ends on x 4 with sample 2.
        if (x < width) pixel(x, cbBlue[cb[x >> 1]], crGreen[cr[x >> 1]] + cbGreen[cb[x >> 1]], crRed[cr[x >> 1]]);
    } else {
        for (; x < width; ++x) pixel(x, cbBlue[cb[x]], crGreen[cr[x]] + cbGreen[cb[x]], crRed[cr[x]]);
    }
}

void vk_YuvConverter::Convert(const vk_YuvImage& colour, const uint8_t* alphaPlane, const vk_YuvImage* alphaClip,
                              uint8_t* out) const {
    const vk_YuvPlane& lumaPlane = colour.planes[0];
    const vk_YuvPlane& cbPlane = colour.planes[1];
    const vk_YuvPlane& crPlane = colour.planes[2];
    const int32_t width = lumaPlane.width;
    // A missing plane or a width of zero or less leaves out untouched.
    if (!lumaPlane.data || !cbPlane.data || !crPlane.data || width <= 0) return;
    const bool opaque = !alphaPlane && !alphaClip;
    // The row of 255 is written only when there is no alpha plane. With an alpha clip, AlphaRow
    // overwrites it on every row.
    if (!alphaPlane) alphaRow.assign(static_cast<std::size_t>(width), 255);
    for (int32_t row = 0; row < lumaPlane.height; ++row) {
        const uint8_t* luma = lumaPlane.data + static_cast<std::ptrdiff_t>(row) * lumaPlane.stride;
        const std::ptrdiff_t chromaRow = row >> colour.chromaShiftY;
        const uint8_t* cb = cbPlane.data + chromaRow * cbPlane.stride;
        const uint8_t* cr = crPlane.data + chromaRow * crPlane.stride;
        const uint8_t* alpha = alphaRow.data();
        if (alphaPlane)
            alpha = alphaPlane + static_cast<std::ptrdiff_t>(row) * width;
        else if (!opaque)
            AlphaRow(*alphaClip, row, alphaRow.data());
        uint8_t* target = out + static_cast<std::ptrdiff_t>(row) * width * 4;
        if (colour.chromaShiftX)
            Row<true>(luma, cb, cr, alpha, target, width);
        else
            Row<false>(luma, cb, cr, alpha, target, width);
    }
}

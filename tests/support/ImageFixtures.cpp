/*
 * Builds PNG and JPEG files in memory for the tests with libpng and libjpeg, and reads pixels back
 * from decoded images and recording-device textures. MakePng and MakeJpeg take tightly packed
 * 8-bit samples row after row, each row width × channels bytes long; Fill produces such samples
 * from one repeated pixel. TexturePixel and ImagePixel assume four bytes per pixel, and their
 * coordinates must lie inside the picture.
 */
#include "support/ImageFixtures.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>

namespace {

// This is libpng's write callback: the I/O pointer is the string given to png_set_write_fn, and
// each block of output is appended to it.
void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

// Fixture writers run on valid input only; a libpng or libjpeg error aborts the test program.
std::string MakePng(int32_t width, int32_t height, int channels, const std::vector<uint8_t>& samples,
                    bool interlaced) {
    // Only 4, 3 and 2 pick a colour or alpha type; 1 and any other count give plain grey.
    const int colourType = channels == 4   ? PNG_COLOR_TYPE_RGB_ALPHA
                           : channels == 3 ? PNG_COLOR_TYPE_RGB
                           : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                           : PNG_COLOR_TYPE_GRAY;
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row pointer starts width × channels bytes after the one before it; for a 3 × 2 RGB
    // image, the rows start at offsets 0 and 9.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(samples.data()) + static_cast<size_t>(y) * width * channels;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string MakeJpeg(int32_t width, int32_t height, int channels, const std::vector<uint8_t>& samples) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and sets size as it writes; the bytes are copied out and the
    // buffer is then released with std::free.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = channels;
    // Only a count of 1 is declared grey; every other count is declared RGB.
    encoder.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after that field is set.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 100, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data()) + static_cast<size_t>(encoder.next_scanline) * width * channels;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> Fill(int32_t width, int32_t height, std::vector<uint8_t> pixel) {
    std::vector<uint8_t> samples;
    // The pixel's bytes are repeated width × height times; a 2 × 2 fill with {1, 2, 3} gives 12
    // bytes.
    for (int32_t i = 0; i < width * height; ++i) samples.insert(samples.end(), pixel.begin(), pixel.end());
    return samples;
}

std::vector<uint8_t> TexturePixel(const vk_DeviceTexture* texture, int32_t x, int32_t y) {
    const auto* recorded = static_cast<const vk_RecordingDevice::Texture*>(texture);
    // This is the byte offset of (x, y) in a four-byte-per-pixel buffer; for width 10, the point
    // (3, 2) starts at (2 × 10 + 3) × 4 = 92.
    const size_t at = (static_cast<size_t>(y) * recorded->width + x) * 4;
    return {recorded->pixels.begin() + at, recorded->pixels.begin() + at + 4};
}

bool ReadPngFile(const std::filesystem::path& path, vk_Image& image) {
    // The whole file is read into memory and decoded by vk_DecodePng, and the decoder's success
    // flag is returned.
    return vk_DecodePng(TempGameFolder::ReadFile(path), path.string(), image);
}

vk_Image LoadPicture(const std::filesystem::path& path) {
    vk_Image image;
    // The success flag is dropped, so a failed read returns whatever the image holds after the
    // attempt.
    ReadPngFile(path, image);
    return image;
}

std::array<int, 4> ImagePixel(const vk_Image& image, int32_t x, int32_t y) {
    // Same layout as TexturePixel; the samples are widened to int so that tests can compare them
    // and do arithmetic on them.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

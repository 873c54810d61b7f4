#include "render/ImageFile.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"

// Both libraries report errors by longjmp. Every setjmp below sits in a frame
// of its own that holds nothing with a destructor, and the C++ objects live in
// the caller's frame, which a longjmp never skips.

namespace {

// ---- PNG reading --------------------------------------------------------------

// Deflate never expands its input more than 1032 times; allowing a little
// more, rows that would need more bytes than this cannot be in the file.
constexpr uint64_t kMaxDeflateRatio = 1040;

// Where libpng reads from: the file's bytes in memory.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "unexpected end of file");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// The default handlers print to standard error; the engine logs one line of its own instead.
[[noreturn]] void FailPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnorePngWarning(png_structp, png_const_charp) {}

// Frees the reader on every way out of the decoder.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool ReadPngHeader(png_structp png, png_infop info, PngSource* source, int32_t maxSide) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, ReadPngBytes);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
    png_read_info(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_bgr(png);  // the file's red, green, blue, alpha become blue, green, red, alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    return true;
}

// ---- PNG writing --------------------------------------------------------------

struct PngWriteFailure {
    char message[200];
};

[[noreturn]] void FailPngWrite(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngWriteFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

bool WritePngRows(png_structp png, png_infop info, std::FILE* file, int32_t width, int32_t height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// ---- JPEG ---------------------------------------------------------------------

struct JpegFailure {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

[[noreturn]] void FailJpeg(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<JpegFailure*>(decoder->err)->jump, 1);
}
// Warnings (a truncated file, say) print to standard error by default; the picture still decodes.
void IgnoreJpegMessage(j_common_ptr) {}

enum class JpegOutcome { Decoded, Failed, NotThreeComponents, TooLarge, OverBudget };

JpegOutcome DecodeJpegRows(jpeg_decompress_struct* decoder, JpegFailure* failure, const uint8_t* data, size_t size,
                           int32_t maxSide, vk_Image* image) {
    if (setjmp(failure->jump)) return JpegOutcome::Failed;
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, data, static_cast<unsigned long>(size));
    jpeg_read_header(decoder, TRUE);
    if (decoder->num_components != 3) return JpegOutcome::NotThreeComponents;
    if (decoder->image_width > static_cast<JDIMENSION>(maxSide) ||
        decoder->image_height > static_cast<JDIMENSION>(maxSide))
        return JpegOutcome::TooLarge;
    if (static_cast<int64_t>(decoder->image_width) * decoder->image_height > vk_maxImagePixels)
        return JpegOutcome::OverBudget;
    decoder->dct_method = JDCT_FLOAT;
    decoder->out_color_space = JCS_RGB;
    jpeg_start_decompress(decoder);
    const JDIMENSION width = decoder->output_width;
    const JDIMENSION height = decoder->output_height;
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pixels.resize(static_cast<size_t>(width) * height * 4);
    // Pool memory: freed by jpeg_destroy_decompress, also after a longjmp.
    JSAMPARRAY row = (*decoder->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(decoder), JPOOL_IMAGE, width * 3, 1);
    while (decoder->output_scanline < height) {
        uint8_t* target = image->pixels.data() + static_cast<size_t>(decoder->output_scanline) * width * 4;
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return JpegOutcome::Failed;
        const JSAMPLE* source = row[0];
        for (JDIMENSION x = 0; x < width; ++x, source += 3, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = 255;
        }
    }
    jpeg_finish_decompress(decoder);
    return JpegOutcome::Decoded;
}

}  // namespace

namespace {

// Why a picture was refused: into `reason` when the caller takes it, otherwise
// one log line. Always false, so that a decoder can return it.
bool Refuse(std::string* reason, const std::string& why) {
    if (reason)
        *reason = why;
    else
        LogLine("Error: " + why);
    return false;
}

bool WithinPixelBudget(const std::string& path, uint32_t width, uint32_t height, std::string* reason) {
    if (static_cast<int64_t>(width) * height <= vk_maxImagePixels) return true;
    return Refuse(reason, "picture " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels; pictures of more than " + std::to_string(vk_maxImagePixels) +
                              " pixels are refused.");
}

}  // namespace

bool vk_DecodePng(const std::string& bytes, const std::string& path, vk_Image& out, int32_t maxSide,
                  std::string* reason) {
    out = vk_Image();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return Refuse(reason, "File " + path + " is not recognized as a PNG file");
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailPng, IgnorePngWarning);
    if (!reader.png) {
        return Refuse(reason, "png_create_read_struct failed");
    }
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) {
        return Refuse(reason, "png_create_info_struct failed");
    }
    PngSource source{data, bytes.size(), 8};
    if (!ReadPngHeader(reader.png, reader.info, &source, maxSide)) {
        return Refuse(reason, "Error during init_io");
    }
    if (png_get_color_type(reader.png, reader.info) != PNG_COLOR_TYPE_RGB_ALPHA ||
        png_get_bit_depth(reader.png, reader.info) != 8) {
        return Refuse(reason, "PNG image is not 32 bit format. File " + path);
    }
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (!WithinPixelBudget(path, width, height, reason)) return false;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    // A truncated or hostile file cannot fill rows this large: refuse it before reserving them.
    if ((rowBytes + 1) * height > static_cast<uint64_t>(bytes.size()) * kMaxDeflateRatio) {
        return Refuse(reason, "Error during read_image");
    }
    vk_Image image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.pixels.resize(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + y * rowBytes;
    if (!ReadPngRows(reader.png, reader.info, rows.data())) {
        return Refuse(reason, "Error during read_image");
    }
    out = std::move(image);
    return true;
}

bool vk_DecodeJpeg(const std::string& bytes, const std::string& path, vk_Image& out, int32_t maxSide,
                   std::string* reason) {
    out = vk_Image();
    jpeg_decompress_struct decoder{};
    JpegFailure failure{};
    decoder.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = FailJpeg;
    failure.manager.output_message = IgnoreJpegMessage;
    vk_Image image;
    const JpegOutcome outcome = DecodeJpegRows(&decoder, &failure, reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), maxSide, &image);
    jpeg_destroy_decompress(&decoder);
    switch (outcome) {
        case JpegOutcome::Decoded:
            out = std::move(image);
            return true;
        case JpegOutcome::NotThreeComponents:
            return Refuse(reason, "JPEG image is not 24 bit format. File " + path);
        case JpegOutcome::OverBudget:
            return WithinPixelBudget(path, decoder.image_width, decoder.image_height, reason);
        case JpegOutcome::Failed:
        case JpegOutcome::TooLarge:
            break;
    }
    return Refuse(reason, "JPEG code has signaled an error. File " + path);
}

bool vk_WritePng(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height, std::string& error) {
    error.clear();
    if (!rgba || width <= 0 || height <= 0 || width > vk_maxImageSide || height > vk_maxImageSide) {
        error = "no picture to write";
        return false;
    }
    std::FILE* file = vk_OpenFile(path, "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    PngWriteFailure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, FailPngWrite, IgnorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        // libpng takes row pointers to mutable bytes but does not change them without transforms.
        std::vector<png_bytep> rows(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
        written = WritePngRows(png, info, file, width, height, rows.data());
        if (!written) error = failure.message;
    } else {
        error = "out of memory";
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) vk_RemoveFile(path);  // no half-written picture stays behind
    return written;
}

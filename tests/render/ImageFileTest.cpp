/*
 * Checks image decoding and writing. PNG and JPEG bytes decode to BGRA vk_Image rows. Refused
 * inputs leave an empty image with exactly one log line saying why. vk_WritePng output reads back
 * unchanged. The helpers forge headers that claim other sizes, which tests the pixel limit without
 * building huge pictures.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "render/ImageFile.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

// Four RGBA pixels, 2 x 2, every channel different.
const std::vector<uint8_t> kQuad = {10, 20, 30, 40, 50, 60, 70, 0, 90, 100, 110, 120, 130, 140, 150, 255};
// The same four pixels with the first and third byte of each swapped, the order the decoders
// produce.
const std::vector<uint8_t> kQuadBgra = {30, 20, 10, 40, 70, 60, 50, 0, 110, 100, 90, 120, 150, 140, 130, 255};

void PutBigEndian(std::string& bytes, size_t at, uint32_t value, int size) {
    // Writes the low `size` bytes of value most significant first; value 0x0102 with size 2 gives
    // bytes 0x01, 0x02.
    for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// A small PNG whose header claims another size (its checksum mended): what a
// hostile or damaged file looks like to the decoder.
std::string PngClaiming(uint32_t width, uint32_t height) {
    std::string bytes = MakePng(2, 2, 4, kQuad);
    // After the 8-byte signature, 4-byte length and 4-byte type, width sits at offset 16 and
    // height at 20.
    PutBigEndian(bytes, 16, width, 4);  // IHDR data starts after the signature, length and type
    PutBigEndian(bytes, 20, height, 4);
    // The chunk checksum covers the 4-byte type plus 13 data bytes, 17 bytes from offset 12, and
    // is stored right after them at 29.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    PutBigEndian(bytes, 29, static_cast<uint32_t>(crc), 4);
    return bytes;
}

// The same for a JPEG: its frame header claims the size.
std::string JpegClaiming(uint16_t width, uint16_t height) {
    std::string bytes = MakeJpeg(8, 8, 3, Fill(8, 8, {1, 2, 3}));
    // The start-of-frame marker is followed by a 2-byte length and a 1-byte precision, so height
    // is at +5 and width at +7.
    const size_t frame = bytes.find("\xFF\xC0");
    PutBigEndian(bytes, frame + 5, height, 2);
    PutBigEndian(bytes, frame + 7, width, 2);
    return bytes;
}

TEST(ImageFileTest, PngBecomesBgraRowsWhetherInterlacedOrNot) {
    for (bool interlaced : {false, true}) {
        vk_Image image;
        ASSERT_TRUE(vk_DecodePng(MakePng(2, 2, 4, kQuad, interlaced), "assets/quad.png", image));
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        // Interlaced and plain encodings must give identical rows.
        EXPECT_EQ(image.pixels, kQuadBgra) << "interlaced " << interlaced;
    }
}

TEST(ImageFileTest, JpegBecomesOpaqueBgra) {
    // Flat colour survives quality-100 compression within a step or two.
    vk_Image image;
    ASSERT_TRUE(vk_DecodeJpeg(MakeJpeg(16, 8, 3, Fill(16, 8, {200, 100, 20})), "assets/flat.jpg", image));
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        // Input RGB 200, 100, 20 comes back blue first, with alpha always 255 since JPEG carries
        // none.
        EXPECT_NEAR(image.pixels[i + 0], 20, 3);
        EXPECT_NEAR(image.pixels[i + 1], 100, 3);
        EXPECT_NEAR(image.pixels[i + 2], 200, 3);
        ASSERT_EQ(image.pixels[i + 3], 255);
    }
}

TEST(ImageFileTest, RefusedPicturesLogTheirLineAndLeaveNothing) {
    const char* kNot32Bit = "Error: PNG image is not 32 bit format. File pic";
    const std::string good = MakePng(64, 64, 4, Fill(64, 64, {1, 2, 3, 4}));
    std::string badHeader = good;
    // Byte 20 is the first height byte, so the stored checksum no longer matches.
    badHeader[20] ^= 0x55;  // inside IHDR: its checksum no longer matches
    // Many rows claimed by a file far too short to hold them.
    const std::string bigTruncated = MakePng(2000, 2000, 4, Fill(2000, 2000, {0, 0, 0, 255})).substr(0, 300);
    // The limit in the messages is 4096 x 4096 = 16777216 pixels, so forged 4097 x 4096 and 8192 x
    // 4096 headers are refused; a single side of 16385 fails earlier with the decoder's own
    // message, and channel counts other than four for PNG or three for JPEG are refused as shown.
    struct Case {
        const char* what;
        bool png;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"not a png", true, "GIF89a and then some", "Error: File pic is not recognized as a PNG file"},
        {"empty", true, "", "Error: File pic is not recognized as a PNG file"},
        {"24-bit png", true, MakePng(2, 2, 3, Fill(2, 2, {1, 2, 3})), kNot32Bit},
        {"grey-alpha png", true, MakePng(2, 2, 2, Fill(2, 2, {1, 2})), kNot32Bit},
        {"broken header", true, badHeader, "Error: Error during init_io"},
        {"signature only", true, good.substr(0, 8), "Error: Error during init_io"},
        {"wider than allowed", true, MakePng(16385, 1, 4, Fill(16385, 1, {0, 0, 0, 0})), "Error: Error during init_io"},
        {"truncated rows", true, good.substr(0, good.size() - 30), "Error: Error during read_image"},
        {"rows the file cannot hold", true, bigTruncated, "Error: Error during read_image"},
        {"more pixels than allowed", true, PngClaiming(4097, 4096),
         "Error: picture pic is 4097 x 4096 pixels; pictures of more than 16777216 pixels are refused."},
        {"grey jpeg", false, MakeJpeg(8, 8, 1, Fill(8, 8, {128})), "Error: JPEG image is not 24 bit format. File pic"},
        {"not a jpeg", false, "plain text", "Error: JPEG code has signaled an error. File pic"},
        {"empty jpeg", false, "", "Error: JPEG code has signaled an error. File pic"},
        {"taller than allowed", false, MakeJpeg(8, 16385, 3, Fill(8, 16385, {1, 2, 3})),
         "Error: JPEG code has signaled an error. File pic"},
        {"jpeg of more pixels than allowed", false, JpegClaiming(8192, 4096),
         "Error: picture pic is 8192 x 4096 pixels; pictures of more than 16777216 pixels are refused."},
    };
    for (const Case& c : cases) {
        LogCapture log;
        vk_Image image;
        // A non-zero width is set first, so the test proves a failed decode resets it to 0.
        image.width = 9;
        const bool decoded = c.png ? vk_DecodePng(c.bytes, "pic", image) : vk_DecodeJpeg(c.bytes, "pic", image);
        EXPECT_FALSE(decoded) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
        // Each failure logs exactly one line.
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line}) << c.what;
    }
}

TEST(ImageFileTest, WrittenPngReadsBackAsTheSamePicture) {
    TempGameFolder folder;
    const std::string path = (folder.root / "shot.png").string();
    std::string error;
    // The input is the RGBA fixture; decoding the written file gives the BGRA fixture, so writing
    // keeps the pixels.
    ASSERT_TRUE(vk_WritePng(path, kQuad.data(), 2, 2, error)) << error;
    vk_Image image;
    ASSERT_TRUE(vk_DecodePng(TempGameFolder::ReadFile(path), path, image));
    EXPECT_EQ(image.pixels, kQuadBgra);
}

TEST(ImageFileTest, WritingWhereNoFileCanBeMadeFailsWithAReason) {
    TempGameFolder folder;
    std::string error;
    // The parent folder does not exist, so no file can be opened and the error text is filled.
    EXPECT_FALSE(vk_WritePng((folder.root / "missing" / "shot.png").string(), kQuad.data(), 2, 2, error));
    EXPECT_FALSE(error.empty());
    // A zero width fails before any file is created.
    EXPECT_FALSE(vk_WritePng((folder.root / "zero.png").string(), kQuad.data(), 0, 2, error));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "zero.png"));
}

}  // namespace

/*
 * Tests vk_BinaryReader, a cursor over a byte string given to Assign. Fixed-width reads decode
 * little-endian and move the position only when enough bytes remain. ReadCount picks a byte width
 * from a small code, and ReadString reads a one-byte length followed by that many bytes. An
 * assigned empty string still holds one zero byte that no read can reach.
 */
#include <gtest/gtest.h>

#include "assets/BinaryReader.h"

namespace {

TEST(BinaryReaderTest, ReadsLittleEndianValuesInOrder) {
    vk_BinaryReader reader;
    // Bytes 34 12 decode to 0x1234 and 78 56 34 12 decode to 0x12345678. The literal is split
    // after \x03 so that "abc" is not taken as more hex digits of that escape.
    reader.Assign(std::string("\x7F\x34\x12\x78\x56\x34\x12\x03" "abc", 11));
    uint8_t byte = 0;
    uint16_t half = 0;
    uint32_t word = 0;
    std::string text;
    EXPECT_TRUE(reader.ReadU8(byte));
    EXPECT_TRUE(reader.ReadU16(half));
    EXPECT_TRUE(reader.ReadU32(word));
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(byte, 0x7F);
    EXPECT_EQ(half, 0x1234);
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_FALSE(reader.ReadU8(byte));
}

TEST(BinaryReaderTest, ShortReadsFailWithoutMoving) {
    vk_BinaryReader reader;
    reader.Assign(std::string("\x01\x02\x03", 3));
    uint32_t word = 0;
    EXPECT_FALSE(reader.ReadU32(word));
    EXPECT_EQ(reader.GetPosition(), 0);
    uint16_t half = 0;
    EXPECT_TRUE(reader.ReadU16(half));
    EXPECT_FALSE(reader.ReadU16(half));
    EXPECT_EQ(reader.GetPosition(), 2);
    char buffer[2];
    // A negative byte count is refused, even though the buffer is never touched.
    EXPECT_FALSE(reader.Read(buffer, -1));
}

TEST(BinaryReaderTest, CountsByWidthCode) {
    struct Case {
        int32_t width;
        bool ok;
        uint32_t value;
    };
    // Code 3 reads four bytes, so codes 1, 2 and 3 mean one, two and four bytes, and codes 0 and 4
    // are rejected.
    for (const Case& c : {Case{1, true, 0xFE}, Case{2, true, 0xFDFE}, Case{3, true, 0xFBFCFDFE}, Case{0, false, 0},
                          Case{4, false, 0}}) {
        vk_BinaryReader reader;
        reader.Assign("\xFE\xFD\xFC\xFB");
        uint32_t count = 7;
        EXPECT_EQ(reader.ReadCount(c.width, count), c.ok) << c.width;
        if (c.ok) {
            EXPECT_EQ(count, c.value) << c.width;
        }
    }
}

TEST(BinaryReaderTest, StringsNeedALengthAndTheirBytes) {
    vk_BinaryReader empty;
    // A zero length byte counts as failure, and the output string keeps its earlier value.
    empty.Assign(std::string("\x00" "x", 2));
    std::string text = "keep";
    EXPECT_FALSE(empty.ReadString(text));
    EXPECT_EQ(empty.GetPosition(), 1);  // the length byte was consumed
    EXPECT_EQ(text, "keep");

    vk_BinaryReader cut;
    cut.Assign("\x05" "ab");
    // A length of 5 with only two bytes after it fails.
    EXPECT_FALSE(cut.ReadString(text));
}

TEST(BinaryReaderTest, AnEmptyFileIsOneUnreachableZeroByte) {
    vk_BinaryReader reader;
    reader.Assign("");
    EXPECT_EQ(reader.GetLength(), 0);
    // The byte store holds a single zero byte even though the reported length is 0.
    ASSERT_EQ(reader.GetBytes().size(), 1u);
    EXPECT_EQ(reader.GetBytes()[0], 0);
    uint8_t byte = 9;
    EXPECT_FALSE(reader.ReadU8(byte));
    EXPECT_EQ(byte, 9);
}

}  // namespace

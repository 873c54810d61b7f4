/*
 * Tests the save-container helpers. AddChecksumHeader puts the payload's byte sum in front of it
 * as 16 decimal digits. StripChecksumHeader removes that header only when the digits match the
 * remaining bytes. Scramble with +1 transforms bytes with a key-driven stream, and Scramble with
 * -1 undoes it.
 */
#include <gtest/gtest.h>

#include <random>

#include "assets/SaveContainer.h"

namespace {

using namespace vk_SaveContainer;

TEST(SaveContainerTest, ChecksumHeaderLayout) {
    std::string bytes = "abc";
    AddChecksumHeader(bytes);
    // 294 is 'a' + 'b' + 'c' = 97 + 98 + 99, padded with zeros to 16 digits.
    EXPECT_EQ(bytes, "0000000000000294abc");
    EXPECT_TRUE(StripChecksumHeader(bytes));
    EXPECT_EQ(bytes, "abc");

    std::string empty;
    AddChecksumHeader(empty);
    // An empty payload still gets a header, made of sixteen zeros.
    EXPECT_EQ(empty, "0000000000000000");
    EXPECT_FALSE(StripChecksumHeader(empty));  // 16 bytes or fewer never pass
}

TEST(SaveContainerTest, DamageIsDetectedButReorderingIsNot) {
    std::string original = "{\"level\":12,\"name\":\"Ann\"}";
    AddChecksumHeader(original);

    std::string changed = original;
    // Index 20 lies in the payload, past the 16 header digits.
    changed[20] = static_cast<char>(changed[20] + 1);
    EXPECT_FALSE(StripChecksumHeader(changed));
    EXPECT_EQ(changed.size(), original.size());  // left as it was

    std::string badHeader = original;
    // A non-digit in the header also fails the check.
    badHeader[15] = 'x';
    EXPECT_FALSE(StripChecksumHeader(badHeader));

    std::string reordered = original;
    std::swap(reordered[17], reordered[18]);  // same bytes, other order: a plain sum cannot tell
    EXPECT_TRUE(StripChecksumHeader(reordered));
}

TEST(SaveContainerTest, LargePayloadsKeepAReadableHeader) {
    // 9 MB of 0xFF sums past 2^31: the header must still be 16 digits that match.
    std::string bytes(9 << 20, '\xFF');
    AddChecksumHeader(bytes);
    // 9 << 20 is 9437184 bytes of 255 each, which sum to 2406481920, written out in full.
    EXPECT_EQ(bytes.substr(0, 16), "0000002406481920");
    EXPECT_TRUE(StripChecksumHeader(bytes));
    // Only the header is removed, leaving the payload at its original size.
    EXPECT_EQ(bytes.size(), size_t{9} << 20);
}

TEST(SaveContainerTest, ScramblingIsReversibleForEveryLengthAndRepeatable) {
    const std::string key = "short key";
    std::mt19937 random(7);
    // The lengths sit just below, at, just above and at a multiple of the key length, plus 0, 1
    // and a long buffer.
    for (size_t length : {size_t{0}, size_t{1}, key.size() - 1, key.size(), key.size() + 1, key.size() * 3, size_t{5000}}) {
        std::string plain(length, '\0');
        for (char& c : plain) c = static_cast<char>(random());
        std::string scrambled = plain;
        Scramble(scrambled, +1, key);
        std::string again = plain;
        Scramble(again, +1, key);
        EXPECT_EQ(scrambled, again) << length;  // same content, same bytes
        // Only lengths of 32 or more are required to differ from the input.
        if (length >= 32) {
            EXPECT_NE(scrambled, plain) << length;
        }
        Scramble(scrambled, -1, key);
        EXPECT_EQ(scrambled, plain) << length;
    }
}

TEST(SaveContainerTest, TheKeystreamChangesFromBlockToBlock) {
    // Zeros scramble to the keystream itself; successive key-length blocks differ.
    const std::string key = SaveKey();
    // The block comparisons below need a key of at least one byte.
    ASSERT_FALSE(key.empty());
    std::string zeros(key.size() * 3, '\0');
    Scramble(zeros, +1, key);
    EXPECT_NE(zeros.substr(0, key.size()), zeros.substr(key.size(), key.size()));
    EXPECT_NE(zeros.substr(key.size(), key.size()), zeros.substr(2 * key.size(), key.size()));

    std::string other(key.size() * 3, '\0');
    Scramble(other, +1, key + "!");
    EXPECT_NE(zeros, other);  // another key, another stream
}

}  // namespace

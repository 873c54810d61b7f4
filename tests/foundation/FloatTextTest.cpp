/*
 * Checks that vk_FormatFloat produces exactly the text the C library's "%g" conversion gives for
 * the same float widened to double. Every test compares the two strings through Ours and Printf:
 * first on chosen values with zeros, infinities, NaNs, extremes and powers of ten with their
 * neighbours, then on random bit patterns, then on values sitting on a rounding tie at the sixth
 * significant digit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "foundation/FloatText.h"

namespace {

// vk_FormatFloat writes into the buffer and its result is used as the length of the text written.
std::string Ours(float value) {
    char buffer[32];
    return std::string(buffer, vk_FormatFloat(buffer, value));
}

std::string Printf(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

TEST(FloatTextTest, MatchesPrintfOnChosenValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.5f, 1.5f, 2.5f, 0.125f, 100000.0f, 999999.0f,
                            999999.5f, 1000000.0f, 1234565.0f, 123456.5f, 0.0001f, 0.00001f, 0.000099999995f,
                            9.9999995e-5f, 1e-5f, 3.14159265f, 1e10f, 1e20f, 1e38f, 1.5e10f, -7.25f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(), 1e-30f, 1e-40f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    // The raw bits are printed on failure so the exact value, sign and NaN payload included, can
    // be reproduced.
    for (float value : values) EXPECT_EQ(Ours(value), Printf(value)) << std::bit_cast<uint32_t>(value);
    for (int k = -45; k <= 38; ++k) {
        const float power = std::pow(10.0f, static_cast<float>(k));
        for (float value : {power, std::nextafter(power, 0.0f), std::nextafter(power, inf)})
            EXPECT_EQ(Ours(value), Printf(value)) << std::bit_cast<uint32_t>(value);
    }
}

TEST(FloatTextTest, MatchesPrintfOnRandomBitPatterns) {
    // The fixed seed makes every run test the same 300000 patterns; any 32-bit pattern can come
    // up, so subnormals, infinities and NaNs are among them.
    std::mt19937 random(20261213);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // Every mismatch is counted but only the first five are reported, keeping the output
        // short.
        if (Ours(value) != Printf(value) && ++mismatches <= 5)
            ADD_FAILURE() << "bits " << std::bit_cast<uint32_t>(value) << ": " << Ours(value) << " vs " << Printf(value);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatTextTest, MatchesPrintfOnEveryFloatOfSixDigitTies) {
    // Values whose seventh digit is a 5 are where rounding goes wrong first.
    int mismatches = 0;
    for (int n = 0; n < 200000; ++n) {
        // A float holds 100000 + n + 0.5 exactly for every n here, so each value has seven
        // significant digits ending in 5 and "%g" must round it to six.
        const float value = static_cast<float>(100000 + n) + 0.5f;
        // Dividing by 1024 or multiplying by 4096 keeps the same binary significand while moving
        // the decimal exponent, and the next float below falls just short of the tie.
        for (float probe : {value, std::nextafter(value, 0.0f), value / 1024.0f, value * 4096.0f})
            if (Ours(probe) != Printf(probe) && ++mismatches <= 5)
                ADD_FAILURE() << Ours(probe) << " vs " << Printf(probe);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

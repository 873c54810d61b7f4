/*
 * Formats a float as "%g" would, with six significant digits, computing the digits exactly in
 * 128-bit integers instead of calling printf. vk_FormatFloat splits the float into its IEEE
 * mantissa and binary exponent and estimates the decimal exponent with log10. It then asks
 * ScaledDigits for value times 10^(5 - exponent), rounded half to even, and moves the exponent
 * until six digits result. Finally it trims trailing zeros and lays the digits out in exponent or
 * fixed form by %g's rule. Infinities, NaN and any case the exact arithmetic declines go to
 * snprintf.
 */
#include "foundation/FloatText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr int precision = 6;  // "%g" digits
// The six-digit window: a scaled value in [100000, 1000000) has exactly precision digits.
constexpr uint32_t lowestDigits = 100000;
constexpr uint32_t digitLimit = 1000000;

// Repeated multiplication; ScaledDigits keeps exponents at most 33, and 10^33 fits in 128 bits.
u128 PowerOfTen(int exponent) {
    u128 result = 1;
    while (exponent-- > 0) result *= 10;
    return result;
}

// snprintf with "%g" is the reference output, used for non-finite values and whatever the exact
// path declines.
size_t Fallback(char (&buffer)[32], float value) {
    const int length = std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return static_cast<size_t>(length);
}

// round_half_even(M * 2^E * 10^p), or false when the operands would not fit.
bool ScaledDigits(uint32_t mantissa, int binaryExponent, int decimalExponent, uint64_t& digits) {
    // Bounds the exponents so the products below stay within 128 bits; anything outside these
    // bounds is declined, not computed.
    if (decimalExponent > 27 || decimalExponent < -33 || binaryExponent < -120 || binaryExponent > 104) return false;
    u128 numerator = mantissa;
    u128 denominator = 1;
    if (decimalExponent >= 0)
        numerator *= PowerOfTen(decimalExponent);
    else
        denominator = PowerOfTen(-decimalExponent);
    if (binaryExponent >= 0) {
        if (decimalExponent >= 0) return false;  // cannot happen for floats; keeps the shift in range
        numerator <<= binaryExponent;
    } else {
        // Declines when shifting the denominator would carry it to 2^127 or beyond, keeping the
        // division operands in range.
        if (denominator >> (127 + binaryExponent) != 0) return false;
        denominator <<= -binaryExponent;
    }
    u128 quotient = numerator / denominator;
    const u128 remainder = numerator % denominator;
    const u128 rest = denominator - remainder;
    // Rounds half to even: up when the remainder exceeds half the denominator, or equals half with
    // an odd quotient, so 2.5 gives 2 and 3.5 gives 4.
    if (remainder > rest || (remainder == rest && (quotient & 1))) ++quotient;
    if (quotient > UINT64_MAX) return false;
    digits = static_cast<uint64_t>(quotient);
    return true;
}

}  // namespace

size_t vk_FormatFloat(char (&buffer)[32], float value) {
    if (!std::isfinite(value)) return Fallback(buffer, value);
    // Copied, not std::bit_cast: the browser build's C++ library lacks it.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    size_t length = 0;
    if (negative) buffer[length++] = '-';
    if (value == 0.0f) {
        buffer[length++] = '0';
        return length;
    }

    // IEEE single layout: 8 exponent bits biased by 127 and 23 fraction bits. Normal numbers get
    // the implicit leading 1 and subnormals do not, so the value is mantissa times
    // 2^binaryExponent. E.g. 1.0f has biased 127, mantissa 2^23 and exponent -23.
    const uint32_t biased = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    const uint32_t mantissa = biased == 0 ? fraction : (fraction | 0x800000);
    const int binaryExponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;

    // The decimal exponent of the value rounded to six digits: start from an
    // estimate and settle it with exact arithmetic.
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(value)))));
    uint64_t digits = 0;
    // The log10 estimate can miss by one near powers of ten or through rounding, and each pass
    // moves it by one. E.g. 999999.5f with estimate 5 rounds to 1000000, so the exponent becomes 6
    // and the next pass gives 100000.
    for (int attempt = 0;; ++attempt) {
        // A third miss, or operands ScaledDigits declines, hands the value to snprintf.
        if (attempt == 3 || !ScaledDigits(mantissa, binaryExponent, precision - 1 - exponent, digits))
            return Fallback(buffer, value);
        if (digits >= digitLimit)
            ++exponent;
        else if (digits < lowestDigits)
            --exponent;
        else
            break;
    }

    char text[precision];
    int significant = precision;
    // Writes the digits most significant first, e.g. 123450 becomes "123450"; the trailing-zero
    // trim then leaves significant at 5, keeping at least one digit.
    for (int i = precision - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    while (significant > 1 && text[significant - 1] == '0') --significant;

    // %g's rule picks exponent form for a decimal exponent below -4 or at least six: 1234567 gives
    // exponent 6 and "1.23457e+06", while 0.0001 stays fixed.
    if (exponent < -4 || exponent >= precision) {
        buffer[length++] = text[0];
        if (significant > 1) {
            buffer[length++] = '.';
            std::memcpy(buffer + length, text + 1, static_cast<size_t>(significant - 1));
            length += static_cast<size_t>(significant - 1);
        }
        buffer[length++] = 'e';
        buffer[length++] = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // Writes at least two exponent digits as printf does, e.g. "e-05" and "e+38".
        if (magnitude >= 100) buffer[length++] = static_cast<char>('0' + magnitude / 100);
        buffer[length++] = static_cast<char>('0' + magnitude / 10 % 10);
        buffer[length++] = static_cast<char>('0' + magnitude % 10);
        return length;
    }
    // Fixed form with an integer part. All exponent+1 leading digits are copied even when trimmed
    // as zeros, so 100000 prints whole. A point follows only if digits remain: 12.5 has text "125"
    // and prints "12.5".
    if (exponent >= 0) {
        const int whole = exponent + 1;
        std::memcpy(buffer + length, text, static_cast<size_t>(whole));
        length += static_cast<size_t>(whole);
        if (significant > whole) {
            buffer[length++] = '.';
            std::memcpy(buffer + length, text + whole, static_cast<size_t>(significant - whole));
            length += static_cast<size_t>(significant - whole);
        }
        return length;
    }
    // Fixed form below one: -exponent-1 zeros after "0.", so 0.00125 (exponent -3, digits "125")
    // prints "0.00125".
    buffer[length++] = '0';
    buffer[length++] = '.';
    for (int zero = 0; zero < -exponent - 1; ++zero) buffer[length++] = '0';
    std::memcpy(buffer + length, text, static_cast<size_t>(significant));
    return length + static_cast<size_t>(significant);
}

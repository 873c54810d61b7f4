/*
 * Pins the behaviour of vk_JsonParser::Parse, which turns text into an owned vk_Data tree or
 * returns null and logs why. The tests cover empty and nested containers, how numbers are typed
 * from their spelling, float reading that agrees with sscanf, string escapes, duplicate keys, the
 * exact wording and position of error lines, the nesting limit, and reading only inside a given
 * range. Most tests hold a LogCapture and check its lines, so a successful parse must log nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/JsonParser.h"
#include "support/LogCapture.h"

namespace {

// A fresh parser for each call, so no state from one parse reaches the next.
std::unique_ptr<vk_Data> ParseText(const std::string& text) { return vk_JsonParser().Parse(text); }

TEST(JsonParserTest, EmptyContainersWithOrWithoutWhiteSpace) {
    LogCapture log;
    for (const char* text : {"{}", "{ \r\n }", "[]", "[ \n\t]"}) {
        SCOPED_TRACE(text);
        auto value = ParseText(text);
        ASSERT_TRUE(value);
        // The expected kind follows the first character: '{' gives a table, '[' an array.
        const bool isTable = text[0] == '{';
        EXPECT_EQ(value->GetType(), isTable ? vk_DataType::Table : vk_DataType::Array);
        EXPECT_EQ(isTable ? value->AsTable()->Count() : value->AsArray()->Count(), 0u);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonParserTest, ReadsNestedDocumentAndIgnoresTrailingBytes) {
    LogCapture log;
    // Leading blanks are skipped and everything after the first complete value is ignored, so the
    // trailing words neither fail the parse nor log.
    auto value = ParseText(R"( {"name":"Ann","scores":[1, 2.5, true, null],"nested":{"deep":{}}} trailing garbage)");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Find("name")->GetString(), "Ann");
    const vk_Data* scores = value->Find("scores");
    ASSERT_TRUE(scores && scores->AsArray());
    EXPECT_EQ(scores->AsArray()->Count(), 4u);
    EXPECT_EQ(scores->At(0)->GetType(), vk_DataType::Int);
    EXPECT_EQ(scores->At(1)->GetType(), vk_DataType::Float);
    EXPECT_EQ(scores->At(2)->GetType(), vk_DataType::Bool);
    EXPECT_EQ(scores->At(3)->GetType(), vk_DataType::Null);
    EXPECT_TRUE(value->Find("nested")->Find("deep")->AsTable());
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonParserTest, NumbersAreClassifiedByTheirWrittenForm) {
    struct Case {
        const char* text;
        vk_DataType type;
        int64_t integer;
        float real;
    };
    // Int holds values that fit in 32 bits; one past either end, 2147483648 or -2147483649,
    // becomes Long. A lone '-' reads as Int 0 without a log line. A '.', an exponent letter or, as
    // "1+" and "12-3" show, a sign after the digits makes the token Float, whose value stops at
    // that sign.
    const Case cases[] = {
        {"7", vk_DataType::Int, 7, 0},
        {"-7", vk_DataType::Int, -7, 0},
        {"2147483647", vk_DataType::Int, 2147483647, 0},
        {"-2147483648", vk_DataType::Int, -2147483648LL, 0},
        {"2147483648", vk_DataType::Long, 2147483648LL, 0},
        {"-2147483649", vk_DataType::Long, -2147483649LL, 0},
        {"-", vk_DataType::Int, 0, 0},
        // Digits beyond 64 bits wrap: 2^64 + 1 reads as 1.
        {"18446744073709551617", vk_DataType::Int, 1, 0},
        {"1.5", vk_DataType::Float, 0, 1.5f},
        {"1e3", vk_DataType::Float, 0, 1000.0f},
        {"2E-2", vk_DataType::Float, 0, 0.02f},
        {"-0.25", vk_DataType::Float, 0, -0.25f},
        {"1+", vk_DataType::Float, 0, 1.0f},
        {"12-3", vk_DataType::Float, 0, 12.0f},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = ParseText(c.text);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetType(), c.type);
        if (c.type == vk_DataType::Float)
            EXPECT_FLOAT_EQ(value->GetFloat(), c.real);
        else
            EXPECT_EQ(value->GetLong(), c.integer);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonParserTest, FloatTokensReadExactlyAsTheCLibraryScanfDoes) {
    // Whatever "%lf" makes of a token, the reader makes of it too.
    LogCapture log;
    for (const char* token : {"1e", "1e+", "1.5E-", "1.2.3", "1e5e3", "1e+-3", "-.", "-1.", "0.000001", "00.5",
                              "1-2", "3.4028236e38", "1e39", "-1e39", "1e-50", "123456789.987654321e-3",
                              "9999999999999999999.5", "-0.0", "-e", "--1", "0e0", "5.", "-5E+2"}) {
        SCOPED_TRACE(token);
        double expected = 0;
        // sscanf returns 1 only when it stored a value; the parser must return null exactly when
        // it did not, and otherwise give a Float equal, exactly and not approximately, to the
        // scanned double narrowed by vk_NarrowToFloat.
        const bool scanned = std::sscanf(token, "%lf", &expected) == 1;
        auto value = ParseText(token);
        ASSERT_EQ(value != nullptr, scanned);
        if (!scanned) continue;
        ASSERT_EQ(value->GetType(), vk_DataType::Float);
        EXPECT_EQ(value->GetFloat(), vk_NarrowToFloat(expected));
    }
}

TEST(JsonParserTest, StringEscapesAndUnicode) {
    LogCapture log;
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("q\" s\\ sl\/ \b\f\n\r\t")", "q\" s\\ sl/ \b\f\n\r\t"},
        {R"("\u00E9")", "\xC3\xA9"},
        {R"("\u00e9x")", "\xC3\xA9x"},
        {R"("\u0041")", "A"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
        {"\"raw \xC3\xA9 bytes\"", "raw \xC3\xA9 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto value = ParseText(c.json);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetType(), vk_DataType::String);
        EXPECT_EQ(value->GetString(), c.text);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonParserTest, DuplicateKeysKeepTheLastValue) {
    LogCapture log;
    // The later "a" replaces the earlier one, even changing its kind from array to string, so the
    // table still holds two members.
    auto value = ParseText(R"({"a":[1,2],"b":0,"a":"last"})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->AsTable()->Count(), 2u);
    EXPECT_EQ(value->Find("a")->GetString(), "last");
}

TEST(JsonParserTest, TrailingCommaAfterAnEmptyNameIsAccepted) {
    LogCapture log;
    // A comma before '}' is accepted here after an empty name, while {"a":1,} among the error
    // cases below is refused.
    auto value = ParseText(R"({"":1,})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Find("")->GetInt(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonParserTest, ErrorsAreReportedWithPositionAndToken) {
    struct Case {
        std::string json;
        std::vector<std::string> lines;
    };
    // Each line is this prefix, the message, then ".1 Pos: ", a position and the offending token.
    // The position is the byte offset just past that token: in "[1,]" the ']' sits at index 3, so
    // Pos is 4; an empty input gives Pos 0 and an empty token.
    const std::string p = "Error. vk_JsonParser : ";
    const std::string syntax = p + "Syntax error: value, object or array expected";
    // A comment logs two lines, its own and then the syntax error; a leading byte-order mark is
    // not skipped but refused at its first byte; an unterminated string reports the whole rest of
    // the input as its token.
    const Case cases[] = {
        {"/* note */ 1",
         {p + "Comments are not compatible.1 Pos: 1. Error token: /", syntax + ".1 Pos: 1. Error token: /"}},
        {"", {syntax + ".1 Pos: 0. Error token: "}},
        {"\xEF\xBB\xBF{}", {syntax + ".1 Pos: 1. Error token: \xEF"}},
        {"[1,]", {syntax + ".1 Pos: 4. Error token: ]"}},
        {"tru", {syntax + ".1 Pos: 1. Error token: t"}},
        {R"({"a":1,})", {p + "Missing '}' or object member name.1 Pos: 8. Error token: }"}},
        {R"({"a" 1})", {p + "Missing ':' after object member name.1 Pos: 6. Error token: 1"}},
        {R"({"a":1 "b":2})", {p + "Missing ',' or '}' in object declaration.1 Pos: 10. Error token: \"b\""}},
        {"[1 2]", {p + "Missing ',' or ']' in array declaration.1 Pos: 4. Error token: 2"}},
        {"[-.]", {p + "string is not a number.1 Pos: 3. Error token: -."}},
        {R"("a\qb")", {p + "Bad escape sequence in string.1 Pos: 6. Error token: \"a\\qb\""}},
        {R"(["\u12"])", {p + "Bad unicode escape sequence in string: four digits expected.1 Pos: 7. Error token: \"\\u12\""}},
        {R"("\u12G4")",
         {p + "Bad unicode escape sequence in string: hexadecimal digit expected.1 Pos: 8. Error token: \"\\u12G4\""}},
        {R"("\uD83D")",
         {p + "additional six characters expected to parse unicode surrogate pair.1 Pos: 8. Error token: \"\\uD83D\""}},
        {R"("\uD83Dxxxxxx")",
         {p + "expecting another \\u token to begin the second half of a unicode surrogate pair.1 Pos: 14. Error "
              "token: \"\\uD83Dxxxxxx\""}},
        {R"({"k":[1,{"x":}]})", {syntax + ".1 Pos: 14. Error token: }"}},
        {"\"unterminated", {syntax + ".1 Pos: 13. Error token: \"unterminated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new capture for each case, so each one compares only its own lines.
        LogCapture log;
        EXPECT_EQ(ParseText(c.json), nullptr);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST(JsonParserTest, LongTokensAreCutInTheReport) {
    LogCapture log;
    // The token is a quote, 600 letters, a bad escape and a closing quote: 604 bytes, which is
    // also its Pos, while only its first 500 bytes are printed.
    const std::string token = "\"" + std::string(600, 'x') + "\\q\"";
    EXPECT_EQ(ParseText(token), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string expected = "Error. vk_JsonParser : Bad escape sequence in string.1 Pos: 604. Error token: " +
                                 token.substr(0, 500);
    EXPECT_EQ(log.lines[0], expected);
}

TEST(JsonParserTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    LogCapture log;
    // 200000 opening brackets nest far deeper than maxDepth, so the parse must end with null once
    // the limit is reached instead of following them down.
    EXPECT_EQ(ParseText(std::string(200000, '[')), nullptr);
    EXPECT_EQ(ParseText(std::string(200000, '{')), nullptr);  // fails at its first member name
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    EXPECT_EQ(ParseText(objects), nullptr);
    // Only one of the three inputs needs to have logged the depth error for this to pass.
    EXPECT_TRUE(log.Contains("Error. vk_JsonParser : Nesting too deep"));

    // Nesting within the limit still reads.
    const int depth = vk_JsonParser::maxDepth;
    // Exactly maxDepth levels still read, so the limit counts the deepest level that is accepted.
    auto value = ParseText(std::string(depth, '[') + std::string(depth, ']'));
    EXPECT_TRUE(value);
}

TEST(JsonParserTest, ReadsOnlyInsideTheGivenRange) {
    // The byte after the range is a digit: reading past the end would change the result.
    LogCapture log;
    const std::string buffer = "[12]7";
    // Parse(begin, end) stops at end: "[12" lacks its ']' and fails, and the "1.5" of "1.59" reads
    // as 1.5, not 1.59.
    auto value = vk_JsonParser().Parse(buffer.data(), buffer.data() + 3);  // "[12"
    EXPECT_EQ(value, nullptr);
    const std::string number = "1.59";
    value = vk_JsonParser().Parse(number.data(), number.data() + 3);  // "1.5"
    ASSERT_TRUE(value);
    EXPECT_FLOAT_EQ(value->GetFloat(), 1.5f);
}

}  // namespace

#pragma once
// Strict JSON reader: one value, no comments, strict escapes. Every error is
// reported through the engine log and the result is null.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/Data.h"

class vk_JsonParser {
public:
    // Parses the first value in [begin, end); bytes after it are ignored.
    // The caller owns the result; null on any error.
    std::unique_ptr<vk_Data> Parse(const char* begin, const char* end);
    std::unique_ptr<vk_Data> Parse(std::string_view text) { return Parse(text.data(), text.data() + text.size()); }

    // The first error of the last Parse, as it was logged, and the byte offset
    // of the token it is about; an empty message when there was none.
    const std::string& GetErrorMessage() const { return errorMessage; }
    size_t GetErrorOffset() const { return errorOffset; }

    // Containers nested deeper than this are refused, so that hostile input
    // cannot exhaust the stack of the reader (or of the tree's destructor).
    static constexpr int maxDepth = 512;

private:
    enum class TokenType {
        EndOfInput = 0,
        ObjectBegin = 1,
        ObjectEnd = 2,
        ArrayBegin = 3,
        ArrayEnd = 4,
        String = 5,
        Number = 6,
        True = 7,
        False = 8,
        Null = 9,
        ArraySeparator = 10,
        MemberSeparator = 11,
        Error = 12,
    };

    struct Token {
        TokenType type = TokenType::EndOfInput;
        const char* start = nullptr;
        const char* end = nullptr;
    };

    void ReadToken(Token& token);
    void SkipSpaces();
    char GetNextChar();
    bool Match(const char* pattern, int length);
    void ReadString();
    void ReadNumber();

    std::unique_ptr<vk_Data> ReadValue(int depth);
    std::unique_ptr<vk_Data> ReadObject(const Token& open, int depth);
    std::unique_ptr<vk_Data> ReadArray(const Token& open, int depth);
    std::unique_ptr<vk_Data> DecodeNumber(const Token& token);
    bool DecodeString(const Token& token, std::string& out);
    bool DecodeUnicodeCodePoint(const Token& token, const char*& current, const char* end, unsigned& codePoint);
    bool DecodeUnicodeEscapeSequence(const Token& token, const char*& current, const char* end, unsigned& codePoint);

    void AddError(const char* message, const Token& token);

    const char* begin = nullptr;
    const char* current = nullptr;
    const char* end = nullptr;
    bool tokenOk = true;
    std::string errorMessage;
    size_t errorOffset = 0;
};

/*
 * Parses JSON text from a byte range into a vk_Data tree by recursive descent. ReadToken
 * classifies and scans one token, advancing the shared current pointer. ReadValue, ReadObject and
 * ReadArray consume tokens in order and recurse with a depth counter bounded by maxDepth. Number
 * and string tokens are only delimited while scanning, and DecodeNumber and DecodeString decode
 * them afterwards. An error is logged through AddError and null is returned up the recursion,
 * discarding the partial tree. The first error's message and offset stay in errorMessage and
 * errorOffset.
 */
#include "foundation/JsonParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/Log.h"
#include "foundation/Utf8.h"

namespace {

// Caps both the message and the token text in a log line, so a very long token is not logged
// whole.
constexpr size_t maxReportLength = 500;

// A loose character class: ReadNumber gathers any run of these, and DecodeNumber settles what it
// means; "1-2" is scanned as one token.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::unique_ptr<vk_Data> vk_JsonParser::Parse(const char* textBegin, const char* textEnd) {
    // A null start or a reversed range is read as empty text, which ends in the "value, object or
    // array expected" error.
    if (!textBegin || textEnd < textBegin) textBegin = textEnd = "";
    begin = current = textBegin;
    end = textEnd;
    // Error state is reset per call so one parser object can parse many texts.
    errorMessage.clear();
    errorOffset = 0;
    // Depth starts at 0; each object or array adds one before its maxDepth check.
    return ReadValue(0);
}

// ---- tokeniser --------------------------------------------------------------

char vk_JsonParser::GetNextChar() {
    // Returns 0 at the end of input, which ReadToken maps to EndOfInput.
    if (current == end) return 0;
    return *current++;
}

void vk_JsonParser::SkipSpaces() {
    while (current != end && (*current == ' ' || *current == '\t' || *current == '\r' || *current == '\n'))
        ++current;
}

// The remaining length is checked first so memcmp never reads past end; current advances only on a
// full match.
bool vk_JsonParser::Match(const char* pattern, int length) {
    if (end - current < length) return false;
    if (std::memcmp(current, pattern, static_cast<size_t>(length)) != 0) return false;
    current += length;
    return true;
}

void vk_JsonParser::ReadString() {
    // A backslash always skips the byte after it.
    char c = 0;
    // Scans to the closing quote without decoding; a backslash consumes the next byte so an
    // escaped quote does not end the token. tokenOk is false when input runs out before a quote.
    while (current != end) {
        c = GetNextChar();
        if (c == '\\')
            GetNextChar();
        else if (c == '"')
            break;
    }
    tokenOk = c == '"';
}

void vk_JsonParser::ReadNumber() {
    while (current != end && IsNumberChar(*current)) ++current;
}

void vk_JsonParser::ReadToken(Token& token) {
    SkipSpaces();
    // Set after skipping spaces, so start points at the token's first byte and start to end spans
    // it.
    token.start = current;
    tokenOk = true;
    const char c = GetNextChar();
    switch (c) {
        case '{': token.type = TokenType::ObjectBegin; break;
        case '}': token.type = TokenType::ObjectEnd; break;
        case '[': token.type = TokenType::ArrayBegin; break;
        case ']': token.type = TokenType::ArrayEnd; break;
        case ',': token.type = TokenType::ArraySeparator; break;
        case ':': token.type = TokenType::MemberSeparator; break;
        case 0: token.type = TokenType::EndOfInput; break;
        case '"':
            token.type = TokenType::String;
            ReadString();
            break;
        // A number must start with '-' or a digit; a leading '+' or '.' reaches the default error.
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            token.type = TokenType::Number;
            ReadNumber();
            break;
        // Literals are matched by the first letter and then the rest, so "tru" or "nul" fail Match
        // and become Error tokens.
        case 't':
            token.type = TokenType::True;
            tokenOk = Match("rue", 3);
            break;
        case 'f':
            token.type = TokenType::False;
            tokenOk = Match("alse", 4);
            break;
        case 'n':
            token.type = TokenType::Null;
            tokenOk = Match("ull", 3);
            break;
        case '/':
            token.type = TokenType::Error;
            token.end = current;
            // This specific message comes first, and the caller then logs its own error for the
            // Error token; only this first one is kept in errorMessage.
            AddError("Error. vk_JsonParser : Comments are not compatible", token);
            tokenOk = false;
            break;
        default:
            tokenOk = false;
            break;
    }
    // Any failed scan turns the token into Error whatever type was set above, so callers test only
    // the type.
    if (!tokenOk) token.type = TokenType::Error;
    token.end = current;
}

// ---- values -----------------------------------------------------------------

std::unique_ptr<vk_Data> vk_JsonParser::ReadValue(int depth) {
    Token token;
    ReadToken(token);
    switch (token.type) {
        // Depth rises on entering a container, so maxDepth counts nested objects and arrays.
        case TokenType::ObjectBegin: return ReadObject(token, depth + 1);
        case TokenType::ArrayBegin: return ReadArray(token, depth + 1);
        case TokenType::Number: return DecodeNumber(token);
        case TokenType::String: {
            std::string text;
            if (!DecodeString(token, text)) return nullptr;
            return std::make_unique<vk_DataString>(std::move(text));
        }
        case TokenType::True: return std::make_unique<vk_DataBool>(true);
        case TokenType::False: return std::make_unique<vk_DataBool>(false);
        // JSON null becomes a base vk_Data, which is the null value.
        case TokenType::Null: return std::make_unique<vk_Data>();
        default:
            AddError("Error. vk_JsonParser : Syntax error: value, object or array expected", token);
            return nullptr;
    }
}

std::unique_ptr<vk_Data> vk_JsonParser::ReadObject(const Token& open, int depth) {
    // Checked before reading any member, so deeply nested input stops here instead of recursing
    // further.
    if (depth > maxDepth) {
        AddError("Error. vk_JsonParser : Nesting too deep", open);
        return nullptr;
    }
    auto table = std::make_unique<vk_DataTable>();
    // A "}" right after a comma is accepted only when the previous member's
    // name was empty (as it is before the first member).
    bool lastNameEmpty = true;
    for (;;) {
        Token tokenName;
        ReadToken(tokenName);
        // E.g. {} and {"":1,} close here, while {"a":1,} reports a missing member name.
        if (tokenName.type == TokenType::ObjectEnd && lastNameEmpty) return table;
        if (tokenName.type != TokenType::String) {
            AddError("Error. vk_JsonParser : Missing '}' or object member name", tokenName);
            return nullptr;
        }
        std::string name;
        if (!DecodeString(tokenName, name)) return nullptr;
        lastNameEmpty = name.empty();

        Token colon;
        ReadToken(colon);
        if (colon.type != TokenType::MemberSeparator) {
            AddError("Error. vk_JsonParser : Missing ':' after object member name", colon);
            return nullptr;
        }
        std::unique_ptr<vk_Data> value = ReadValue(depth);
        if (!value) return nullptr;
        table->Set(std::move(name), std::move(value));  // the last occurrence of a name wins

        Token comma;
        ReadToken(comma);
        if (comma.type == TokenType::ObjectEnd) return table;
        if (comma.type != TokenType::ArraySeparator) {
            AddError("Error. vk_JsonParser : Missing ',' or '}' in object declaration", comma);
            return nullptr;
        }
    }
}

std::unique_ptr<vk_Data> vk_JsonParser::ReadArray(const Token& open, int depth) {
    if (depth > maxDepth) {
        AddError("Error. vk_JsonParser : Nesting too deep", open);
        return nullptr;
    }
    auto array = std::make_unique<vk_DataArray>();
    // An empty array is found by peeking at the next byte, because ReadValue would report a ']'
    // token as a syntax error.
    SkipSpaces();
    if (current != end && *current == ']') {
        ++current;
        return array;
    }
    for (;;) {
        // After a comma a value is required, so "[1,]" fails here with the syntax error.
        std::unique_ptr<vk_Data> value = ReadValue(depth);
        if (!value) return nullptr;
        array->Push(std::move(value));

        Token token;
        ReadToken(token);
        if (token.type == TokenType::ArraySeparator) continue;
        if (token.type == TokenType::ArrayEnd) return array;
        AddError("Error. vk_JsonParser : Missing ',' or ']' in array declaration", token);
        return nullptr;
    }
}

std::unique_ptr<vk_Data> vk_JsonParser::DecodeNumber(const Token& token) {
    bool isFloat = false;
    // A float has '+', '.', an exponent letter or a '-' past the first byte; a leading '-' alone
    // keeps it integral, so -12 is an integer and 1e3 a float.
    for (const char* p = token.start; p != token.end && !isFloat; ++p) {
        const char c = *p;
        isFloat = c == '+' || c == '.' || c == 'e' || c == 'E' || (c == '-' && p != token.start);
    }

    if (isFloat) {
        // The C library's "%lf" conversion. glibc's scanf gathers the number's
        // characters and hands them to strtod, succeeding when strtod reads any,
        // so strtod over a terminated copy of the token gives the same result.
        const size_t length = static_cast<size_t>(token.end - token.start);
        // Token text is not terminated in the input, so it is copied into a stack buffer, or into
        // a heap string when 64 bytes or longer.
        char shortCopy[64];
        std::string longCopy;
        const char* text = shortCopy;
        if (length < sizeof shortCopy) {
            std::memcpy(shortCopy, token.start, length);
            shortCopy[length] = 0;
        } else {
            longCopy.assign(token.start, token.end);
            text = longCopy.c_str();
        }
        char* stop = nullptr;
        const double value = std::strtod(text, &stop);
        // strtod read nothing, as for the token "-.".
        if (stop == text) {
            AddError("Error. vk_JsonParser : string is not a number", token);
            return nullptr;
        }
        // Out-of-range doubles become infinities through vk_NarrowToFloat, e.g. 1e39 gives +inf.
        return std::make_unique<vk_DataFloat>(vk_NarrowToFloat(value));
    }

    const char* p = token.start;
    const bool negative = p != token.end && *p == '-';
    if (negative) ++p;
    // Digits beyond 64 bits wrap; unsigned arithmetic keeps the wrap defined.
    uint64_t magnitude = 0;
    for (; p != token.end; ++p) {
        const char c = *p;
        if (c < '0' || c > '9') {
            AddError("Error. vk_JsonParser : string is not a number", token);
            return nullptr;
        }
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    // Negating in unsigned arithmetic gives the two's-complement value: 2147483648 becomes a Long,
    // while -2147483648 fits and becomes an Int.
    if (negative) magnitude = 0 - magnitude;
    const auto value = static_cast<int64_t>(magnitude);
    if (value >= INT32_MIN && value <= INT32_MAX) return std::make_unique<vk_DataInt>(static_cast<int32_t>(value));
    return std::make_unique<vk_DataLong>(value);
}

bool vk_JsonParser::DecodeString(const Token& token, std::string& out) {
    // The token includes both quotes, so decoding runs between them; reserving the raw length is
    // enough because escapes never lengthen the text.
    const char* p = token.start + 1;  // after the opening quote
    const char* stop = token.end - 1;  // at the closing quote
    out.reserve(out.size() + static_cast<size_t>(stop - p));
    while (p != stop) {
        const char* run = p;
        while (p != stop && *p != '\\' && *p != '"') ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == stop) break;
        if (*p++ == '"') break;

        if (p == stop) {
            AddError("Error. vk_JsonParser : Empty escape sequence in string", token);
            return false;
        }
        const char escape = *p++;
        switch (escape) {
            case '"': out += '"'; break;
            case '/': out += '/'; break;
            case '\\': out += '\\'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            // The code point, including a joined surrogate pair, is appended through
            // vk_AppendUtf8.
            case 'u': {
                unsigned codePoint = 0;
                if (!DecodeUnicodeCodePoint(token, p, stop, codePoint)) return false;
                vk_AppendUtf8(out, codePoint);
                break;
            }
            default:
                AddError("Error. vk_JsonParser : Bad escape sequence in string", token);
                return false;
        }
    }
    return true;
}

bool vk_JsonParser::DecodeUnicodeCodePoint(const Token& token, const char*& p, const char* stop,
                                           unsigned& codePoint) {
    if (!DecodeUnicodeEscapeSequence(token, p, stop, codePoint)) return false;
    // Only a high surrogate (D800 to DBFF) needs a second escape; any other value, a lone low
    // surrogate included, returns as it is.
    if (codePoint < 0xD800 || codePoint > 0xDBFF) return true;

    // A high surrogate: the low half must follow as a second escape.
    if (stop - p < 6) {
        AddError("Error. vk_JsonParser : additional six characters expected to parse unicode surrogate pair", token);
        return false;
    }
    if (*p++ != '\\' || *p++ != 'u') {
        AddError("Error. vk_JsonParser : expecting another \\u token to begin the second half of a unicode "
                 "surrogate pair",
                 token);
        return false;
    }
    unsigned low = 0;
    if (!DecodeUnicodeEscapeSequence(token, p, stop, low)) return false;
    codePoint = 0x10000 + ((codePoint & 0x3FF) << 10) + (low & 0x3FF);
    return true;
}

bool vk_JsonParser::DecodeUnicodeEscapeSequence(const Token& token, const char*& p, const char* stop,
                                                unsigned& codePoint) {
    if (stop - p < 4) {
        AddError("Error. vk_JsonParser : Bad unicode escape sequence in string: four digits expected", token);
        return false;
    }
    codePoint = 0;
    // Accumulates four hex digits most significant first, so "00e9" gives 0xE9; p moves past each
    // digit read.
    for (int index = 0; index < 4; ++index) {
        const char c = *p++;
        codePoint *= 16;
        if (c >= '0' && c <= '9')
            codePoint += static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            codePoint += static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            codePoint += static_cast<unsigned>(c - 'A' + 10);
        else {
            AddError("Error. vk_JsonParser : Bad unicode escape sequence in string: hexadecimal digit expected",
                     token);
            return false;
        }
    }
    return true;
}

// ---- errors -----------------------------------------------------------------

void vk_JsonParser::AddError(const char* message, const Token& token) {
    // Both texts are cut at maxReportLength; the token text is built from its byte range because
    // tokens are not terminated.
    const std::string text(message, std::min(std::strlen(message), maxReportLength));
    const size_t tokenLength = token.start && token.end > token.start ? static_cast<size_t>(token.end - token.start) : 0;
    const std::string tokenText(token.start, std::min(tokenLength, maxReportLength));
    // The logged position is where scanning stopped, which can lie past the token itself.
    LogMessage("%s.1 Pos: %d. Error token: %s", text.c_str(), static_cast<int>(current - begin), tokenText.c_str());
    // Only the first error is kept, so later errors, such as a caller's after a comment token, do
    // not overwrite it.
    if (errorMessage.empty()) {
        errorMessage = text;
        // The offset is the token's start when that lies inside the text, otherwise the current
        // scan position.
        const bool inText = token.start && token.start >= begin && token.start <= end;
        errorOffset = static_cast<size_t>((inText ? token.start : current) - begin);
    }
}

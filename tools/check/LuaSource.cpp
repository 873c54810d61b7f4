/*
 * Reads Lua script text without running it. A lexer turns the text into name, string, symbol and
 * number tokens, each tagged with the line it starts on. Two scanners then pick out of that token
 * list the calls with their arguments and the `name = "literal"` table fields. The lexer stops at
 * the first unfinished string, long bracket or long comment and keeps the tokens before it, so a
 * broken script still gives what it names up to there. The compiler owns one Lua state and only
 * loads code with it, to report the first syntax error and its line.
 */
#include "check/LuaSource.h"

#include <lua.hpp>

#include <cctype>
#include <cstdlib>

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Walks `text` once with the cursor `at`, counting newlines in `line`. A number becomes an Other
// token with empty text; only names, strings and symbols are read later.
class Lexer {
public:
    explicit Lexer(const std::string& source) : text(source) {}

    std::vector<vk_LuaToken> Run() {
        std::vector<vk_LuaToken> tokens;
        // An unfinished long comment, string or long bracket ends the loop, and everything after
        // it is dropped.
        while (SkipSpaceAndComments() && at < text.size()) {
            const char c = text[at];
            const int startLine = line;
            if (IsNameStart(c)) {
                const size_t start = at;
                while (at < text.size() && IsNameChar(text[at])) ++at;
                tokens.push_back({vk_LuaToken::Kind::Name, text.substr(start, at - start), startLine});
            } else if (c == '"' || c == '\'') {
                std::string value;
                if (!ShortString(value)) break;
                tokens.push_back({vk_LuaToken::Kind::String, std::move(value), startLine});
            } else if (c == '[' && LongBracketLevel() >= 0) {
                std::string value;
                if (!LongBracket(value)) break;
                tokens.push_back({vk_LuaToken::Kind::String, std::move(value), startLine});
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
                Number();
                tokens.push_back({vk_LuaToken::Kind::Other, "", startLine});
            } else {
                tokens.push_back({vk_LuaToken::Kind::Symbol, Symbol(), startLine});
            }
        }
        return tokens;
    }

private:
    // False at an unfinished long comment.
    bool SkipSpaceAndComments() {
        while (at < text.size()) {
            const char c = text[at];
            if (c == '\n') {
                ++line;
                ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
            } else if (c == '-' && at + 1 < text.size() && text[at + 1] == '-') {
                at += 2;
                std::string ignored;
                if (at < text.size() && text[at] == '[' && LongBracketLevel() >= 0) {
                    if (!LongBracket(ignored)) return false;
                } else {
                    while (at < text.size() && text[at] != '\n') ++at;
                }
            } else {
                break;
            }
        }
        return true;
    }

    // At "[": the number of "=" of an opening long bracket, or -1 when it is none.
    int LongBracketLevel() const {
        // Example: "[==[" gives 2, "[[" gives 0 and "[=x" gives -1.
        size_t i = at + 1;
        while (i < text.size() && text[i] == '=') ++i;
        return i < text.size() && text[i] == '[' ? static_cast<int>(i - at - 1) : -1;
    }

    bool LongBracket(std::string& value) {
        const int level = LongBracketLevel();
        // Skips the opening bracket, which is level plus two characters (4 for "[==["). A newline
        // right after it, with or without a carriage return, is left out of the value, as in Lua,
        // but still counts as a line.
        at += static_cast<size_t>(level) + 2;
        const std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') {
            ++line;
            ++at;
        }
        // The value is the raw text up to the closing bracket of the same level, with no escapes
        // read.
        const size_t end = text.find(close, at);
        if (end == std::string::npos) return false;
        value = text.substr(at, end - at);
        // Lines inside the value are counted so that later tokens keep their true line.
        for (char c : value) line += c == '\n' ? 1 : 0;
        at = end + close.size();
        return true;
    }

    // Reads a quoted string and turns its escapes into characters. Returns false when a line ends,
    // or the text ends, before the closing quote.
    bool ShortString(std::string& value) {
        const char quote = text[at++];
        while (at < text.size() && text[at] != quote) {
            char c = text[at++];
            if (c == '\n') return false;  // unfinished string
            if (c == '\\' && at < text.size()) {
                c = text[at++];
                switch (c) {
                    case 'n':
                        value += '\n';
                        break;
                    case 't':
                        value += '\t';
                        break;
                    case 'r':
                        value += '\r';
                        break;
                    case 'a':
                        value += '\a';
                        break;
                    case 'b':
                        value += '\b';
                        break;
                    case 'f':
                        value += '\f';
                        break;
                    case 'v':
                        value += '\v';
                        break;
                    case '\n':
                        value += '\n';
                        ++line;
                        break;
                    default:
                        // A decimal escape reads at most three digits. "\65" gives code 65, and
                        // "\0651" gives code 65 followed by "1".
                        if (std::isdigit(static_cast<unsigned char>(c))) {
                            int code = c - '0';
                            for (int digits = 1;
                                 digits < 3 && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
                                 ++digits)
                                code = code * 10 + (text[at++] - '0');
                            value += static_cast<char>(code);
                        } else {
                            // Any other escaped character stands for itself, so "\\" gives a
                            // backslash and "\"" gives a quote.
                            value += c;
                        }
                }
                continue;
            }
            value += c;
        }
        if (at >= text.size()) return false;
        ++at;  // the closing quote
        return true;
    }

    // Takes the whole numeral, letters included. A sign is taken only right after "e" or "E", so
    // "1e-5" is one token while "1-2" stops at "-".
    void Number() {
        while (at < text.size()) {
            const char c = text[at];
            const bool exponentSign = (c == '+' || c == '-') && at > 0 && (text[at - 1] == 'e' || text[at - 1] == 'E');
            if (!IsNameChar(c) && c != '.' && !exponentSign) break;
            ++at;
        }
    }

    std::string Symbol() {
        // "..." is tried before "..", so it is never split; any other symbol is one character.
        static const char* const longer[] = {"...", "..", "==", "~=", "<=", ">="};
        for (const char* symbol : longer) {
            const std::string candidate(symbol);
            if (text.compare(at, candidate.size(), candidate) == 0) {
                at += candidate.size();
                return candidate;
            }
        }
        return std::string(1, text[at++]);
    }

    const std::string& text;
    size_t at = 0;
    int line = 1;
};

bool IsSymbol(const vk_LuaToken& token, const char* symbol) {
    return token.kind == vk_LuaToken::Kind::Symbol && token.text == symbol;
}

// The kinds of brackets are not paired with each other; only the depth counts.
bool Opens(const vk_LuaToken& token) { return IsSymbol(token, "(") || IsSymbol(token, "{") || IsSymbol(token, "["); }
bool Closes(const vk_LuaToken& token) { return IsSymbol(token, ")") || IsSymbol(token, "}") || IsSymbol(token, "]"); }

// The index after the bracketed run that starts at `open` (at its end when unclosed).
size_t SkipBracketed(const std::vector<vk_LuaToken>& tokens, size_t open) {
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (Opens(tokens[i])) ++depth;
        // Example: for "( a { b } )" the depth goes 1, 2, 1, 0, and the index after ")" is
        // returned.
        if (Closes(tokens[i]) && --depth == 0) return i + 1;
    }
    return tokens.size();
}

}  // namespace

std::vector<vk_LuaToken> vk_LuaTokens(const std::string& text) { return Lexer(text).Run(); }

// Only an argument that is a single string token counts. "f('a')" gives "a", while "f('a'..b)" or
// "f(x)" gives nothing.
std::optional<std::string> vk_LuaCall::Literal(size_t index) const {
    const vk_LuaToken* token = Single(index);
    if (!token || token->kind != vk_LuaToken::Kind::String) return std::nullopt;
    return token->text;
}

const vk_LuaToken* vk_LuaCall::Single(size_t index) const {
    return index < arguments.size() && arguments[index].size() == 1 ? &arguments[index][0] : nullptr;
}

// A call is recorded for each name followed by a string, a "{" or a "(". The loop does not jump
// over the arguments, so a call nested inside another call's arguments is recorded too. `scope`
// holds the index of the latest "function" token, or the token count when none has come yet.
std::vector<vk_LuaCall> vk_LuaCalls(const std::vector<vk_LuaToken>& tokens) {
    std::vector<vk_LuaCall> calls;
    size_t scope = tokens.size();
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const vk_LuaToken& name = tokens[i];
        const vk_LuaToken& next = tokens[i + 1];
        if (name.kind != vk_LuaToken::Kind::Name) continue;
        if (name.text == "function") scope = i;
        // A definition, "function name(...)", calls nothing.
        if (i > 0 && tokens[i - 1].kind == vk_LuaToken::Kind::Name && tokens[i - 1].text == "function") continue;
        vk_LuaCall call{name.text, name.line, {}, scope};
        if (next.kind == vk_LuaToken::Kind::String) {
            call.arguments.push_back({next});
        } else if (IsSymbol(next, "{")) {
            const size_t end = SkipBracketed(tokens, i + 1);
            call.arguments.emplace_back(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                        tokens.begin() + static_cast<std::ptrdiff_t>(end));
        } else if (IsSymbol(next, "(")) {
            const size_t end = SkipBracketed(tokens, i + 1);
            std::vector<vk_LuaToken> argument;
            int depth = 0;
            // Splits only at commas at depth 0 and stops before the closing ")". Example: "f('a',
            // g(b, c))" gives the arguments ['a'] and [g ( b , c )].
            for (size_t k = i + 2; k + 1 < end; ++k) {
                if (Opens(tokens[k])) ++depth;
                if (Closes(tokens[k])) --depth;
                if (depth == 0 && IsSymbol(tokens[k], ",")) {
                    call.arguments.push_back(std::move(argument));
                    argument.clear();
                } else {
                    argument.push_back(tokens[k]);
                }
            }
            // An empty "f()" gives no arguments, while "f(a,)" gives a last argument that is
            // empty.
            if (!argument.empty() || !call.arguments.empty()) call.arguments.push_back(std::move(argument));
        } else {
            continue;
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// Finds each `name = "text"` written as a field of a table constructor: inside braces, and right
// after "{", "," or ";". With `name` "file", "{ file = 'a.ogg', loop = true }" gives "a.ogg" and
// the line of that string.
std::vector<vk_LuaField> vk_LuaFields(const std::vector<vk_LuaToken>& tokens, const std::string& name) {
    std::vector<vk_LuaField> fields;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (IsSymbol(tokens[i], "{")) ++depth;
        if (IsSymbol(tokens[i], "}")) --depth;
        const bool fieldStart =
            i > 0 && (IsSymbol(tokens[i - 1], "{") || IsSymbol(tokens[i - 1], ",") || IsSymbol(tokens[i - 1], ";"));
        if (depth > 0 && fieldStart && i + 2 < tokens.size() && tokens[i].kind == vk_LuaToken::Kind::Name &&
            tokens[i].text == name && IsSymbol(tokens[i + 1], "=") && tokens[i + 2].kind == vk_LuaToken::Kind::String)
            fields.push_back({tokens[i + 2].text, tokens[i + 2].line});
    }
    return fields;
}

// ---- compiling ---------------------------------------------------------------------

vk_LuaCompiler::vk_LuaCompiler() : state(luaL_newstate()) {}

vk_LuaCompiler::~vk_LuaCompiler() {
    if (state) lua_close(state);
}

// Loads `code` without running it and pops whatever was pushed, so the state holds nothing between
// calls. Returns nothing on success, or the first error with its line (0 when no line can be
// read).
std::optional<vk_LuaError> vk_LuaCompiler::Compile(const std::string& code) {
    if (!state) return vk_LuaError{0, "the Lua compiler could not be started"};
    // With the chunk name "=c" the compiler's message reads "c:LINE: text".
    const int status = luaL_loadbuffer(state, code.data(), code.size(), "=c");
    if (status == 0) {
        lua_pop(state, 1);
        return std::nullopt;
    }
    const char* raw = lua_tostring(state, -1);
    std::string message = raw ? raw : "unknown error";
    lua_pop(state, 1);
    int line = 0;
    if (message.rfind("c:", 0) == 0) {
        char* end = nullptr;
        line = static_cast<int>(std::strtol(message.c_str() + 2, &end, 10));
        if (end && end[0] == ':' && end[1] == ' ') message = end + 2;
    }
    return vk_LuaError{line, message};
}

// True for text that can be written as a plain Lua name: a letter or underscore first, then only
// letters, digits and underscores, and none of the reserved words listed below.
bool vk_IsLuaName(const std::string& text) {
    if (text.empty() || !IsNameStart(text[0])) return false;
    for (char c : text)
        if (!IsNameChar(c)) return false;
    static const char* const reserved[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                           "for", "function", "if",     "in",   "local",  "nil",   "not",
                                           "or",  "repeat",   "return", "then", "true",   "until", "while"};
    for (const char* word : reserved)
        if (text == word) return false;
    return true;
}

#pragma once
// What the content checker needs of Lua text without running it: whether it
// compiles (and where it does not), and its tokens, so that the calls a
// script makes with literal arguments (the modules it switches to, the
// resources it names) can be followed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

struct vk_LuaToken {
    enum class Kind { Name, String, Symbol, Other };
    Kind kind;
    std::string text;  // a string's value, escapes resolved; a symbol's characters
    int line;          // 1-based within the text
};

// The tokens of Lua text, comments left out. Lexing stops quietly at text
// that is no Lua (the compiler reports that).
std::vector<vk_LuaToken> vk_LuaTokens(const std::string& text);

// A call with a name, as written: `name(arg, ...)` or `name "text"` or
// `name {table}`. Each argument is a run of tokens.
struct vk_LuaCall {
    std::string function;
    int line;
    std::vector<std::vector<vk_LuaToken>> arguments;
    // The token index of the last "function" keyword before the call: calls
    // with the same scope are in one function's body (or both outside any).
    size_t scope;

    // The argument's text when it is one string literal, else nothing.
    std::optional<std::string> Literal(size_t index) const;
    // The argument's single token (a name or a string), else null.
    const vk_LuaToken* Single(size_t index) const;
};
std::vector<vk_LuaCall> vk_LuaCalls(const std::vector<vk_LuaToken>& tokens);

// Every string literal assigned to a field `name = "text"` of a table constructor.
struct vk_LuaField {
    std::string value;
    int line;
};
std::vector<vk_LuaField> vk_LuaFields(const std::vector<vk_LuaToken>& tokens, const std::string& name);

// Compiles without running. Empty when the text compiles, else the line
// (1-based within the text) and the compiler's message.
struct vk_LuaError {
    int line;
    std::string message;
};

class vk_LuaCompiler {
public:
    vk_LuaCompiler();
    ~vk_LuaCompiler();
    vk_LuaCompiler(const vk_LuaCompiler&) = delete;
    vk_LuaCompiler& operator=(const vk_LuaCompiler&) = delete;

    std::optional<vk_LuaError> Compile(const std::string& code);

private:
    lua_State* state;
};

// True for a Lua name: a letter or underscore, then letters, digits, underscores.
bool vk_IsLuaName(const std::string& text);

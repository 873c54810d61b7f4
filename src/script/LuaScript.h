#pragma once
// Compiled script chunks and the Lua state they live in. A chunk is a
// reference into the registry of its state; values, handlers and message
// subscriptions hold chunks, and any of them may outlive the state, so a chunk
// holds its state weakly and leaves it alone once it is closed.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Data.h"

struct lua_State;

// Owns one Lua state. Every thread of the state can find its owner, so that a
// value read from any of them becomes a chunk of the right state.
class vk_LuaState : public std::enable_shared_from_this<vk_LuaState> {
public:
    // Takes over an open state (null is allowed: there is then no state).
    explicit vk_LuaState(lua_State* openState);
    ~vk_LuaState();
    vk_LuaState(const vk_LuaState&) = delete;
    vk_LuaState& operator=(const vk_LuaState&) = delete;

    // The state, or null once it is closed.
    lua_State* Get() const { return state; }
    void Close();

    // The owner of the state `L` belongs to, or null for a state nobody owns
    // (or one that is being closed).
    static vk_LuaState* From(lua_State* L);

private:
    lua_State* state;
};

// The code a chunk made from handler text compiles: the arguments as a table,
// the first one as "vk_params", then the text without a leading "*", all on
// the text's first line so that error lines are the text's own.
std::string vk_HandlerCode(const std::string& text);

class vk_LuaScript final : public vk_ScriptInterface {
public:
    // Compiles handler text. The chunk sees its first argument as the local
    // "vk_params"; a leading "*" is not part of the code. Text that does not
    // compile makes an invalid chunk, silently.
    vk_LuaScript(const std::string& text, const std::shared_ptr<vk_LuaState>& owner);
    // Takes over a registry reference to a function value from a running
    // script; its source stays empty.
    vk_LuaScript(int32_t reference, const std::shared_ptr<vk_LuaState>& owner);
    ~vk_LuaScript() override;
    vk_LuaScript(const vk_LuaScript&) = delete;
    vk_LuaScript& operator=(const vk_LuaScript&) = delete;

    std::string GetSource() const override { return source; }
    // No function: it did not compile, holds no reference or its state is closed.
    bool IsInvalid() const override;

    // Pushes the referenced value onto `L` when the chunk belongs to L's state;
    // false, with nothing pushed, otherwise.
    bool Push(lua_State* L) const;

    int32_t ref = -1;
    std::weak_ptr<vk_LuaState> state;
    std::string source;
};

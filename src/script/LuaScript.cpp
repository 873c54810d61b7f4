#include "script/LuaScript.h"

#include <lua.hpp>

namespace {

// Its address is the registry key under which a state keeps its owner.
const char ownerKey = 0;

// What every chunk made from text starts with: its arguments as a table, the
// first one as "vk_params".
constexpr const char* chunkPrologue = "local __q = {...}; local vk_params = __q[1]; ";

}  // namespace

// ---- state ----------------------------------------------------------------------

vk_LuaState::vk_LuaState(lua_State* openState) : state(openState) {
    if (!state) return;
    lua_pushlightuserdata(state, const_cast<char*>(&ownerKey));
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

vk_LuaState::~vk_LuaState() { Close(); }

void vk_LuaState::Close() {
    if (!state) return;
    lua_State* closing = state;
    // Finalizers that run while the state closes see no owner: values they
    // hand to the engine do not become chunks of a dying state.
    lua_pushlightuserdata(closing, const_cast<char*>(&ownerKey));
    lua_pushnil(closing);
    lua_rawset(closing, LUA_REGISTRYINDEX);
    state = nullptr;
    lua_close(closing);
}

vk_LuaState* vk_LuaState::From(lua_State* L) {
    if (!L) return nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&ownerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* owner = static_cast<vk_LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return owner;
}

// ---- chunk ----------------------------------------------------------------------

std::string vk_HandlerCode(const std::string& text) {
    std::string code = chunkPrologue;
    code.append(text, !text.empty() && text[0] == '*' ? 1 : 0, std::string::npos);
    return code;
}

vk_LuaScript::vk_LuaScript(const std::string& text, const std::shared_ptr<vk_LuaState>& owner)
    : state(owner), source(text) {
    if (text.empty() || !owner || !owner->Get()) return;
    lua_State* L = owner->Get();
    const std::string code = vk_HandlerCode(text);
    // The chunk name is the text as given, "*" included.
    if (luaL_loadbuffer(L, code.data(), code.size(), source.c_str()) != 0) {
        lua_pop(L, 1);  // a compile error is not reported: the chunk stays invalid
        return;
    }
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

vk_LuaScript::vk_LuaScript(int32_t reference, const std::shared_ptr<vk_LuaState>& owner)
    : ref(reference), state(owner) {}

vk_LuaScript::~vk_LuaScript() {
    if (ref == -1) return;
    if (auto owner = state.lock())
        if (lua_State* L = owner->Get()) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

bool vk_LuaScript::IsInvalid() const {
    if (ref == -1) return true;
    auto owner = state.lock();
    return !owner || !owner->Get();
}

bool vk_LuaScript::Push(lua_State* L) const {
    if (ref == -1 || !L) return false;
    auto owner = state.lock();
    if (!owner || !owner->Get() || vk_LuaState::From(L) != owner.get()) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return true;
}

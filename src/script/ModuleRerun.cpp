#include "script/ModuleRerun.h"

#include <cstring>

#include <lua.hpp>

namespace {

// The body sees the module's tables as its locals `public` and `private`, and
// starts on the first line as it does in a module's first load, so that error
// lines name the file's own lines.
constexpr const char* bodyPrologue = "local public, private = ...; ";

// Pushes the table the function at `index` holds as its upvalue "private",
// when the function was made by the module's own chunk; false, with nothing
// pushed, otherwise.
bool PushPrivateOf(lua_State* L, int index, const std::string& name) {
    lua_Debug info{};
    lua_pushvalue(L, index);
    if (!lua_getinfo(L, ">S", &info) || !info.source || name != info.source) return false;
    for (int i = 1;; ++i) {
        const char* upvalue = lua_getupvalue(L, index, i);
        if (!upvalue) return false;
        if (std::strcmp(upvalue, "private") == 0 && lua_istable(L, -1)) return true;
        lua_pop(L, 1);
    }
}

// Pushes the private table the module's functions share. It is a local of the
// first load, reachable only through them: through the functions of the
// public table, else through the functions the engine holds (handlers are
// often private functions). A new table when no function holds it.
void PushPrivate(lua_State* L, int publicTable, const std::string& name) {
    for (const int table : {publicTable, LUA_REGISTRYINDEX}) {
        lua_pushnil(L);
        while (lua_next(L, table)) {
            if (lua_isfunction(L, -1) && PushPrivateOf(L, lua_gettop(L), name)) {
                lua_replace(L, -3);  // over the key
                lua_pop(L, 1);
                return;
            }
            lua_pop(L, 1);
        }
    }
    lua_newtable(L);
}

// Pushes a shallow copy of the table at `index`.
void PushCopy(lua_State* L, int index) {
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
}

// Makes the table at `index` hold exactly what the copy at `copy` holds.
void RestoreFrom(lua_State* L, int index, int copy) {
    // Keys are gathered first: a traversal must not meet keys set to nil behind it.
    lua_newtable(L);
    const int keys = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawseti(L, keys, ++count);
    }
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, keys, i);
        lua_pushnil(L);
        lua_rawset(L, index);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, copy)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, index);
    }
}

// After the body ran against the table at `index`: every value the copy held
// that is not a function comes back (unless the body made a function of it),
// and each function the body replaced is noted in `replaced` as old -> new.
void KeepState(lua_State* L, int index, int copy, int replaced) {
    lua_pushnil(L);
    while (lua_next(L, copy)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, index);  // key, old, new
        if (lua_isfunction(L, -2)) {
            if (lua_isfunction(L, -1) && !lua_rawequal(L, -1, -2)) {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, replaced);
            }
        } else if (!lua_isfunction(L, -1)) {
            lua_pushvalue(L, -3);
            lua_pushvalue(L, -3);
            lua_rawset(L, index);
        }
        lua_pop(L, 2);
    }
}

// Every function value the engine holds (handlers, subscriptions, track and
// timer callbacks are registry references) that was replaced now refers to
// its new function. Existing keys only change their value, which a traversal allows.
void ReplaceHeld(lua_State* L, int replaced) {
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_rawget(L, replaced);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        } else {
            lua_pop(L, 1);
        }
    }
}

std::string ErrorOnTop(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return text ? std::string(text, length) : std::string("an error that is not text");
}

}  // namespace

bool vk_RerunModuleBody(lua_State* L, const std::string& name, const std::string& source, std::string& error) {
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 24)) {
        error = "no room on the script stack";
        return false;
    }
    const std::string text = bodyPrologue + source + "\n";
    // The chunk keeps the module's name, so that the next run finds `private` again through its functions.
    if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != 0) {
        error = ErrorOnTop(L);
        lua_settop(L, top);
        return false;
    }
    const int body = lua_gettop(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool fresh = !lua_istable(L, -1);
    if (fresh) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    const int publicTable = lua_gettop(L);
    if (fresh)
        lua_newtable(L);
    else
        PushPrivate(L, publicTable, name);
    const int privateTable = lua_gettop(L);
    PushCopy(L, publicTable);
    const int publicBefore = lua_gettop(L);
    PushCopy(L, privateTable);
    const int privateBefore = lua_gettop(L);

    lua_pushvalue(L, body);
    lua_pushvalue(L, publicTable);
    lua_pushvalue(L, privateTable);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        error = ErrorOnTop(L);
        lua_pop(L, 1);
        RestoreFrom(L, publicTable, publicBefore);
        RestoreFrom(L, privateTable, privateBefore);
        lua_settop(L, top);
        return false;
    }
    lua_newtable(L);
    const int replaced = lua_gettop(L);
    KeepState(L, publicTable, publicBefore, replaced);
    KeepState(L, privateTable, privateBefore, replaced);
    ReplaceHeld(L, replaced);
    if (fresh) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, publicTable);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, top);
    return true;
}

#pragma once
// Running a loaded module's body again while the game runs (live reload).
// The body runs against the module's own tables, `public` (the module's
// global) and `private`, so what the module keeps there stays; the functions
// it defines anew take the place of the old ones in those tables and in every
// handler, subscription and callback the engine holds.

#include <string>

struct lua_State;

// Runs `source` as the body of the module `name` in `L`. Values the module
// held (anything but a function) keep what they held, also where the body
// assigns them again; keys the body adds are its own. A module whose table
// was never made (its first body failed) gets new tables and its global.
// When the body does not compile or stops with an error, both tables are as
// they were and `error` holds the Lua error; nothing is logged.
bool vk_RerunModuleBody(lua_State* L, const std::string& name, const std::string& source, std::string& error);

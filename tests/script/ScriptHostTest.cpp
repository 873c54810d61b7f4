/*
 * Tests vk_ScriptHost against a real Lua state. The areas covered are how long the host stays
 * installed, conversion between Lua values and vk_Data in both directions, compiling handler text
 * into chunks and running them either at once or deferred to RunPending, and engine functions
 * registered for Lua to call. Function identity, globals routed through metatables, and stopping
 * or reporting scripts that run too long are covered as well. Most tests use the fixture, which
 * holds one host and captures the log. They compare results in Describe's text form ("i:3",
 * "f:2.5", "s:text", "b:1", "null", "[...]", "{k=...}") and check exact log lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <lua.hpp>

#include "foundation/Exception.h"
#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"

namespace {

class ScriptHostTest : public ::testing::Test {
protected:
    // Evaluates one expression and renders it. For example, Eval("3.0") gives "i:3" because a
    // whole-valued number becomes an integer.
    std::string Eval(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }

    LogCapture log;
    vk_ScriptHost host;
};

// ---- life ---------------------------------------------------------------------------

TEST(ScriptHostLifeTest, InstallsItselfWhileItLivesAndChunksOutliveIt) {
    // The three chunks are created inside the host's scope and copied out, so they outlive the Lua
    // state that made them.
    vk_DataScriptFunction compiled, fromScript, queued;
    {
        vk_ScriptHost host;
        // While the host lives, GetScriptHost returns it; once the scope ends it returns null
        // again.
        EXPECT_EQ(GetScriptHost(), &host);
        compiled = host.MakeFunction("x = 1");
        // An expression that evaluates to a Lua function comes back as a vk_DataScriptFunction,
        // which is copied out here.
        fromScript = *static_cast<vk_DataScriptFunction*>(Evaluate(host, "function() end").get());
        queued = host.MakeFunction("y = 1");
        // The deferred run is queued but never drained, so the host is destroyed with a pending
        // call still waiting.
        EXPECT_TRUE(host.Run(queued, "sender", true));
        EXPECT_TRUE(compiled.IsCallable());
        EXPECT_TRUE(fromScript.IsCallable());
    }
    EXPECT_EQ(GetScriptHost(), nullptr);
    // The state is gone: the chunks can no longer be called, and releasing
    // them later touches nothing (the sanitizer build checks that).
    EXPECT_FALSE(compiled.IsCallable());
    EXPECT_FALSE(fromScript.IsCallable());
    // The source text of a chunk survives the state, even though the chunk can no longer be
    // called.
    EXPECT_EQ(compiled.GetString(), "x = 1");
}

// The host opens io, os and debug along with the other standard libraries, and it defines
// __breakpoint as a function that returns no values.
TEST_F(ScriptHostTest, OpensTheStandardLibrariesAndDefinesBreakpoint) {
    EXPECT_EQ(Eval("type(package) .. type(table) .. type(io) .. type(os) .. type(string) .. type(math) .. type(debug)"),
              "s:tabletabletabletabletabletabletable");
    EXPECT_EQ(Eval("print ~= nil and select('#', __breakpoint(1, 2)) == 0"), "b:1");
}

// Calling nil outside a protected call reaches the panic handler, which must print the PANIC line
// with Lua's message and end the process.
TEST(ScriptHostDeathTest, AnUnprotectedErrorReachesThePanicFunction) {
#ifdef LUA_JITLIBNAME
    GTEST_SKIP() << "LuaJIT unwinds an unprotected error as an exception that the test framework catches";
#endif
    // The "threadsafe" death-test style re-executes the test binary, so the child does not inherit
    // the parent's Lua state or threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            vk_ScriptHost host;
            lua_State* L = host.GetState();
            lua_pushnil(L);
            lua_call(L, 0, 0);
        },
        "PANIC: unprotected error in call to Lua API \\(attempt to call a nil value\\)");
}

// ---- conversions -----------------------------------------------------------------------

TEST_F(ScriptHostTest, LuaValuesConvertToData) {
    // Numbers split by value. "3.0" is whole, so it gives i:3. 2147483648 is one past the 32-bit
    // maximum, so it gives l. 2^63 is outside the 64-bit range, so it falls back to f. Values with
    // no data form, such as files and coroutines, become null, and functions print as "fn".
    const struct {
        const char* lua;
        const char* data;
    } cases[] = {
        {"{10, 20}", "[i:10, i:20]"},
        {"{a = 1}", "{a=i:1}"},
        {"{}", "{}"},
        {"{1.5}", "[f:1.5]"},
        {"3.0", "i:3"},
        {"-7", "i:-7"},
        {"2.5", "f:2.5"},
        {"0.1", "f:0.1"},
        {"2147483647", "i:2147483647"},
        {"-2147483648", "i:-2147483648"},
        // Whole numbers beyond 32 bits keep their value as a Long while they fit 64 bits.
        {"2147483648", "l:2147483648"},
        {"-2^40", "l:-1099511627776"},
        {"2^63", "f:9.22337e+18"},
        {"1/0", "f:inf"},
        {"true", "b:1"},
        {"false", "b:0"},
        {"'text'", "s:text"},
        {"nil", "null"},
        {"io.stdout", "null"},
        {"coroutine.create(function() end)", "null"},
        {"print", "fn"},
        {"{1, 'two', {three = 3}, {}}", "[i:1, s:two, {three=i:3}, {}]"},
        {"{a = {b = {1, 2}}, c = false}", "{a={b=[i:1, i:2]}, c=b:0}"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.lua), c.data) << c.lua;
    // NaN never equals itself, so it is checked with isnan rather than by comparing text.
    EXPECT_TRUE(std::isnan(Evaluate(host, "0/0")->GetFloat()));
    // The embedded zero byte is kept, and the converted string has length 3.
    EXPECT_EQ(Evaluate(host, "'a\\0b'")->GetString(), std::string("a\0b", 3));
    EXPECT_TRUE(log.lines.empty());
}

// A table becomes either a table or an array depending on the type of the first key that next()
// returns. Traversal order depends on hashing, so the script tries up to 100 variants.
TEST_F(ScriptHostTest, ATableWhoseFirstKeyIsAStringKeepsNumberKeysAsText) {
    // Traversal order depends on hashing: take the first variant that starts with its string key.
    RunLua(host, R"(for i = 1, 100 do
        local t = {['k' .. i] = 1, [10] = 'a', [0.5] = 'b', [true] = 'no text'}
        if type(next(t)) == 'string' then mixed = t; key = 'k' .. i; break end
    end)");
    // This stops the test if none of the 100 variants began with a string key.
    ASSERT_EQ(Eval("type(mixed)"), "s:table");
    const std::string key = Evaluate(host, "key")->GetString();
    // Number keys appear as their text; a key without text has no place in a table.
    EXPECT_EQ(Eval("mixed"), "{0.5=s:b, 10=s:a, " + key + "=i:1}");
    // The conversion did not disturb the table.
    EXPECT_EQ(Eval("mixed[10] .. mixed[0.5] .. mixed[key] .. mixed[true]"), "s:ab1no text");
}

// With a numeric first key, every value is appended in traversal order. The string-keyed 'c'
// becomes a third element and its key is lost.
TEST_F(ScriptHostTest, ATableWhoseFirstKeyIsANumberBecomesAnArrayInTraversalOrder) {
    EXPECT_EQ(Eval("{'a', 'b', note = 'c'}"), "[s:a, s:b, s:c]");
}

// Each vk_Data kind is converted into a Lua global and then read back from script. Integers and
// floats become numbers, the 64-bit long keeps the exact value 2^40, a null becomes nil, and an
// empty array becomes an empty table.
TEST_F(ScriptHostTest, DataConvertsToLuaValues) {
    vk_DataTable table;
    table.SetValue("int", 3);
    table.SetValue("float", 1.5f);
    table.SetValue("flag", true);
    table.SetValue("text", "hello");
    table.Set("long", std::make_unique<vk_DataLong>(int64_t{1} << 40));
    table.Set("null", std::make_unique<vk_Data>());
    vk_DataArray* list = table.NewArray("list");
    for (const char* item : {"e", "d", "c", "b", "a"}) list->PushValue(item);
    table.NewTable("inner")->SetValue("deep", 7);
    table.Set("empty_array", std::make_unique<vk_DataArray>());
    host.SetGlobal(table, "given");

    EXPECT_EQ(Eval("type(given.int) .. given.int .. given.float .. tostring(given.flag) .. given.text"),
              "s:number31.5truehello");
    EXPECT_EQ(Eval("given.long == 2^40 and given.null == nil and given.inner.deep == 7"), "b:1");
    // The length is 5, and concat gives "edcba", which shows the array is pushed in its stored
    // order and not sorted.
    EXPECT_EQ(Eval("#given.list .. table.concat(given.list)"), "s:5edcba");
    EXPECT_EQ(Eval("type(given.empty_array) == 'table' and next(given.empty_array) == nil"), "b:1");
    // Round trip: the array keeps its order.
    EXPECT_EQ(Eval("given.list"), "[s:e, s:d, s:c, s:b, s:a]");
}

// A Lua function read as a global becomes a ScriptFunction with empty source. Setting it back
// pushes the very same Lua function, so rawequal holds.
TEST_F(ScriptHostTest, ScriptFunctionsConvertBothWays) {
    RunLua(host, "function twice(v) return v * 2 end");
    auto twice = host.GetGlobal("twice");
    ASSERT_EQ(twice->GetType(), vk_DataType::ScriptFunction);
    EXPECT_EQ(twice->GetString(), "");  // a function value has no source
    host.SetGlobal(*twice, "again");
    // again(21) is 42, and the "and" yields i:42 only when rawequal is true.
    EXPECT_EQ(Eval("rawequal(twice, again) and again(21)"), "i:42");

    // A chunk that is not a Lua chunk of this state, or is invalid, pushes nil.
    host.SetGlobal(vk_DataScriptFunction(std::make_shared<vk_UncompiledScript>("x = 1")), "foreign");
    host.SetGlobal(host.MakeFunction("not lua at all"), "broken");
    host.SetGlobal(vk_DataScriptFunction(), "nothing");
    EXPECT_EQ(Eval("foreign == nil and broken == nil and nothing == nil"), "b:1");
}

// A table that reaches itself, directly or through a nested list, is cut at the repeat. The whole
// conversion logs one line, however many cuts it makes.
TEST_F(ScriptHostTest, TablesThatContainThemselvesOrNestTooDeepAreCutOffWithOneLine) {
    RunLua(host, "loop = {value = 1}; loop.self = loop; loop.list = {loop, 2}");
    // Both loop.self and loop.list[1] point back to loop and become null, while value converts
    // normally.
    EXPECT_EQ(Eval("loop"), "{list=[null, i:2], self=null, value=i:1}");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: script value nested too deep or containing itself, the inner part is nil");

    // A table shared by two branches is no cycle.
    EXPECT_EQ(Eval("(function() local s = {1}; return {s, s} end)()"), "[[i:1], [i:1]]");

    log.lines.clear();
    // A chain 5000 tables deep still converts to a Table at the top, with one log line for the
    // cut.
    RunLua(host, "deep = {}; local t = deep; for i = 1, 5000 do t.next = {}; t = t.next end");
    EXPECT_EQ(host.GetGlobal("deep")->GetType(), vk_DataType::Table);
    EXPECT_EQ(log.lines.size(), 1u);
}

// Every public entry point must leave lua_gettop unchanged, including a runtime error, a syntax
// error, a module that fails to compile and a drain of deferred calls. Any value left behind would
// change the top.
TEST_F(ScriptHostTest, EveryCallLeavesTheStackAsItFoundIt) {
    lua_State* L = host.GetState();
    const int top = lua_gettop(L);
    vk_DataArray arguments;
    arguments.PushValue(1);
    arguments.PushTable()->SetValue("a", "b");
    host.Execute(host.MakeFunction("return 1, 2, 3"), arguments);
    host.Execute(host.MakeFunction("error('x')"), arguments);
    host.Execute(host.MakeFunction("syntax error here"), arguments);
    host.Run(host.MakeFunction("return vk_params"), "s", false);
    host.SameFunction(host.MakeFunction("a = 1"), host.MakeFunction("a = 1"));
    host.SetGlobal(arguments, "g");
    host.GetGlobal("g");
    host.CompileModule("return 5", "stackmodule");
    host.CompileModule("(", "stackmodule");
    host.Run(host.MakeFunction("return 1"), "s", true);
    host.RunPending();
    EXPECT_EQ(lua_gettop(L), top);
}

// ---- chunks and calls ------------------------------------------------------------------

TEST_F(ScriptHostTest, HandlerTextSeesItsFirstArgumentAsVkParams) {
    // Run passes the sender as vk_params.sender.
    EXPECT_TRUE(host.Run(host.MakeFunction("seen = vk_params.sender"), "button_ok", false));
    EXPECT_EQ(Eval("seen"), "s:button_ok");

    vk_DataArray arguments;
    arguments.PushValue(5);
    arguments.PushValue("second");
    // Execute binds the first argument to vk_params, and "..." holds all the arguments, so
    // select(2, ...) is "second" and the result is "5second".
    EXPECT_TRUE(host.Execute(host.MakeFunction("got = vk_params .. select(2, ...)"), arguments));
    EXPECT_EQ(Eval("got"), "s:5second");
}

TEST_F(ScriptHostTest, AStarBeforeHandlerTextIsDroppedFromTheCodeButNotFromTheChunkName) {
    // The leading star is stripped before compiling, but GetString and the chunk name keep it, as
    // the logged error shows.
    vk_DataScriptFunction starred = host.MakeFunction("*starred = true");
    EXPECT_EQ(starred.GetString(), "*starred = true");
    EXPECT_TRUE(host.Execute(starred, vk_DataArray()));
    EXPECT_EQ(Eval("starred"), "b:1");

    EXPECT_FALSE(host.Execute(host.MakeFunction("*error('boom')"), vk_DataArray()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: you try to execute code - lua error: [string \"*error('boom')\"]:1: boom");
}

TEST_F(ScriptHostTest, ExecuteReportsRunTimeErrorsWithTheExactLine) {
    // Three runtime errors. Indexing nil keeps its line number. A table error object has no
    // message text. A number raised at level 0 prints bare as "42".
    EXPECT_FALSE(host.Execute(host.MakeFunction("local t = nil; return t.field"), vk_DataArray()));
    EXPECT_FALSE(host.Execute(host.MakeFunction("error({})"), vk_DataArray()));
    EXPECT_FALSE(host.Execute(host.MakeFunction("error(42, 0)"), vk_DataArray()));
    ASSERT_EQ(log.lines.size(), 3u);
    const std::string indexError =
        "Error: you try to execute code - lua error: [string \"local t = nil; return t.field\"]:1: attempt to index";
    EXPECT_EQ(log.lines[0].rfind(indexError, 0), 0u) << log.lines[0];
    EXPECT_EQ(log.lines[1], "Error: you try to execute code - lua error: (error object is a table value)");
    EXPECT_EQ(log.lines[2], "Error: you try to execute code - lua error: 42");
}

TEST_F(ScriptHostTest, ChunksThatDoNotCompileAreInvalidAndSilent) {
    // Empty text, text that is not Lua, and "*end" (which is just "end" once the star is dropped)
    // are all expected to be invalid. The source is kept, every run path returns false, nothing is
    // queued and nothing is logged.
    for (const char* text : {"", "this is not lua", "*end"}) {
        vk_DataScriptFunction function = host.MakeFunction(text);
        EXPECT_TRUE(function.chunk->IsInvalid()) << text;
        EXPECT_EQ(function.GetString(), text);
        EXPECT_FALSE(host.Run(function, "s", false)) << text;
        EXPECT_FALSE(host.Run(function, "s", true)) << text;
        EXPECT_FALSE(host.Execute(function, vk_DataArray())) << text;
    }
    EXPECT_FALSE(host.Execute(vk_DataScriptFunction(), vk_DataArray()));
    EXPECT_EQ(host.CountPending(), 0u);
    EXPECT_TRUE(log.lines.empty());
}

// Handlers queued before a drain run at that drain in posting order. A handler posted during the
// drain waits for the next one, so RunPending returns 3, then 1, then 0.
TEST_F(ScriptHostTest, DeferredHandlersRunAtTheNextDrainInOrderAndTheirOwnPostsWaitOneMore) {
    host.Register(
        "Post",
        [this](vk_DataArray& arguments, int32_t, vk_DataArray&) {
            // Argument 0 is the handler text and argument 1 is the sender passed to Run.
            host.Run(host.MakeFunction(arguments.At(0)->GetString()), arguments.At(1)->GetString(), true);
        },
        0);
    RunLua(host, "order = ''");
    const char* handler = "order = order .. vk_params.sender .. ' '";
    EXPECT_TRUE(host.Run(host.MakeFunction(handler), "first", true));
    EXPECT_TRUE(host.Run(host.MakeFunction("Post(\"order = order .. 'posted '\", 'x'); order = order .. 'second '"),
                         "second", true));
    EXPECT_TRUE(host.Run(host.MakeFunction(handler), "third", true));
    EXPECT_EQ(Eval("order"), "s:");  // nothing runs before the drain

    EXPECT_EQ(host.RunPending(), 3);
    EXPECT_EQ(Eval("order"), "s:first second third ");
    // The single pending call is the one "second" posted while the first drain was running.
    EXPECT_EQ(host.CountPending(), 1u);
    EXPECT_EQ(host.RunPending(), 1);
    EXPECT_EQ(Eval("order"), "s:first second third posted ");
    EXPECT_EQ(host.RunPending(), 0);
}

// Once the caller's copy is out of scope and a full garbage collection has run, the queued call
// still runs, so the queue keeps its own hold on the chunk.
TEST_F(ScriptHostTest, ADeferredCallKeepsItsFunctionAliveAfterTheCallerDropsIt) {
    {
        vk_DataScriptFunction temporary = host.MakeFunction("kept = vk_params.sender");
        host.Run(temporary, "holder", true);
    }
    RunLua(host, "collectgarbage()");
    EXPECT_EQ(host.RunPending(), 1);
    EXPECT_EQ(Eval("kept"), "s:holder");
}

// ---- engine functions -----------------------------------------------------------------

TEST_F(ScriptHostTest, RegisteredFunctionsGetTheirArgumentsInOrderAndReturnTheirResults) {
    // Echo records its arguments and tag, then returns clones of the arguments as its results.
    std::string seen;
    int32_t seenTag = -1;
    host.Register(
        "Echo",
        [&](vk_DataArray& arguments, int32_t tag, vk_DataArray& results) {
            seen = Describe(&arguments);
            seenTag = tag;
            for (const auto& argument : arguments.items) results.Push(argument->Clone());
        },
        7);
    host.Register("Nothing", [](vk_DataArray&, int32_t, vk_DataArray&) {}, 0);

    RunLua(host, "a, b, c, d = Echo(1, 'two', nil, {x = 3.5})");
    // The nil argument arrives as null, and the table keeps its float field.
    EXPECT_EQ(seen, "[i:1, s:two, null, {x=f:3.5}]");
    EXPECT_EQ(seenTag, 7);
    EXPECT_EQ(Eval("a .. b .. tostring(c) .. d.x"), "s:1twonil3.5");
    // An empty results array means zero return values, not a single nil.
    EXPECT_EQ(Eval("select('#', Nothing(1, 2, 3))"), "i:0");
    EXPECT_EQ(Eval("select('#', Echo())"), "i:0");
    EXPECT_EQ(seen, "[]");
}

// A Lua function passed as an argument stays callable after the script drops it and garbage
// collection runs, and it runs later with its own sender.
TEST_F(ScriptHostTest, AFunctionPassedToAnEngineFunctionCanBeCalledLater) {
    vk_DataScriptFunction stored;
    host.Register(
        "Keep",
        [&](vk_DataArray& arguments, int32_t, vk_DataArray&) {
            if (arguments.At(0) && arguments.At(0)->GetType() == vk_DataType::ScriptFunction)
                stored = *static_cast<vk_DataScriptFunction*>(arguments.At(0));
        },
        0);
    RunLua(host, "Keep(function(p) called = p.sender end)");
    RunLua(host, "collectgarbage()");
    ASSERT_TRUE(stored.IsCallable());
    EXPECT_TRUE(host.Run(stored, "later", false));
    EXPECT_EQ(Eval("called"), "s:later");
}

// When an engine function throws vk_Exception, whatever it pushed is discarded, the message is
// logged, and the script goes on with zero results. Here select('#') gives 0, so the result is
// "0after".
TEST_F(ScriptHostTest, AnEngineFunctionThatThrowsReturnsNothingAndTheScriptGoesOn) {
    host.Register(
        "Fails", [](vk_DataArray&, int32_t, vk_DataArray& results) {
            results.PushValue(1);
            throw vk_Exception("missing value");
        },
        0);
    EXPECT_EQ(Eval("select('#', Fails()) .. 'after'"), "s:0after");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: engine function failed: missing value");
}

// The engine function is called from inside a coroutine. The function it receives is cloned into
// the result table and called there, which should give "ok".
TEST_F(ScriptHostTest, EngineFunctionsWorkFromCoroutines) {
    host.Register(
        "Wrap",
        [](vk_DataArray& arguments, int32_t, vk_DataArray& results) {
            results.PushTable()->Set("inner", arguments.At(0)->Clone());
        },
        0);
    RunLua(host,
           "co = coroutine.create(function() local w = Wrap(function() return 'ok' end); result = w.inner() end)");
    RunLua(host, "coroutine.resume(co)");
    EXPECT_EQ(Eval("result"), "s:ok");
}

// ---- function identity and globals -----------------------------------------------------

TEST_F(ScriptHostTest, SameFunctionIsRawEqualityOfTheScriptValues) {
    // Each GetGlobal yields a distinct chunk object, yet SameFunction compares the Lua values
    // themselves, so f and g match while h, a separate closure, does not.
    RunLua(host, "f = function() end; g = f; h = function() end");
    auto f = host.GetGlobal("f"), g = host.GetGlobal("g"), h = host.GetGlobal("h");
    const auto& ff = *static_cast<vk_DataScriptFunction*>(f.get());
    const auto& fg = *static_cast<vk_DataScriptFunction*>(g.get());
    const auto& fh = *static_cast<vk_DataScriptFunction*>(h.get());
    EXPECT_NE(ff.chunk, fg.chunk);
    EXPECT_TRUE(host.SameFunction(ff, fg));
    EXPECT_FALSE(host.SameFunction(ff, fh));
    // Two chunks made from the same text are two functions.
    EXPECT_FALSE(host.SameFunction(host.MakeFunction("x = 1"), host.MakeFunction("x = 1")));
    // Invalid chunks are only the same as themselves.
    vk_DataScriptFunction broken = host.MakeFunction("(");
    EXPECT_TRUE(host.SameFunction(broken, broken));
    EXPECT_FALSE(host.SameFunction(broken, host.MakeFunction(")")));
    EXPECT_FALSE(host.SameFunction(broken, ff));
}

// SetGlobal and GetGlobal go through _G's metatable, so the write lands in store rather than raw
// _G. When the metamethods raise errors, each one is logged as an execute error, GetGlobal gives
// null, Register's assignment is blocked the same way, and the stack top is unchanged.
TEST_F(ScriptHostTest, GlobalsGoThroughScriptMetamethodsWhoseErrorsAreReportedNotFatal) {
    RunLua(host, "store = {}; setmetatable(_G, {__newindex = store, __index = store})");
    host.SetGlobal(vk_DataString("value"), "proxied");
    EXPECT_EQ(Eval("rawget(_G, 'proxied') == nil and store.proxied"), "s:value");
    EXPECT_EQ(Describe(host.GetGlobal("proxied").get()), "s:value");

    lua_State* L = host.GetState();
    const int top = lua_gettop(L);
    RunLua(host, "setmetatable(_G, {__newindex = function(_, k) error('strict ' .. k, 0) end, "
                 "__index = function(_, k) error('undeclared ' .. k, 0) end})");
    host.SetGlobal(vk_DataString("value"), "blocked");
    EXPECT_EQ(Describe(host.GetGlobal("missing").get()), "null");
    host.Register("Blocked", [](vk_DataArray&, int32_t, vk_DataArray&) {}, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: you try to execute code - lua error: strict blocked",
                                                   "Error: you try to execute code - lua error: undeclared missing",
                                                   "Error: you try to execute code - lua error: strict Blocked"}));
    EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace

namespace {

// ---- scripts that do not return ---------------------------------------------------

TEST_F(ScriptHostTest, AScriptThatNeverReturnsIsStoppedWhenTheGameCloses) {
    int asked = 0;
    // The stop check answers true on its second call, so the endless loop is interrupted after
    // being checked at least twice.
    host.SetStopCheck([&asked] { return ++asked >= 2; });
    EXPECT_FALSE(host.Execute(host.MakeFunction("while true do end"), vk_DataArray()));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].rfind("Error: the game is closing: a script that did not return was stopped at ", 0), 0u)
        << log.lines[0];

    // A module body that never returns is stopped too.
    log.lines.clear();
    // A module body that never returns is stopped the same way, CompileModule returns false, and
    // no module global is left behind.
    EXPECT_FALSE(host.CompileModule("while true do end", "spin"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Error: module spin stopped while loading - lua error: "), std::string::npos);
    EXPECT_NE(log.lines[0].find("the game is closing"), std::string::npos);
    EXPECT_EQ(Describe(host.GetGlobal("spin").get()), "null");
}

TEST_F(ScriptHostTest, AScriptThatRunsTooLongIsLoggedOnceWithWhereItIs) {
    // With a 50 ms limit, Busy spins for about 0.3 s of os.clock time, so one line is logged that
    // names 'Busy'. A second call from the engine is measured separately and logs again.
    host.SetLongRunLimit(std::chrono::milliseconds(50));
    RunLua(host, "function Busy() local t = os.clock() while os.clock() - t < 0.3 do end end\nBusy()");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Error: a script has run for ", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find("'Busy'"), std::string::npos) << log.lines[0];
    log.lines.clear();
    RunLua(host, "Busy()");  // every call from the engine is measured on its own
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace

// Script functions as message listeners, with a real Lua state behind them.

#include <gtest/gtest.h>

#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "script/ScriptHost.h"
#include "script/ScriptTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Exercises the mediator with script listeners: Lua code subscribes through engine functions, and
// C++ sends messages that reach those listeners.
class ScriptMediatorTest : public ::testing::Test {
protected:
    // Registers Subscribe and Unsubscribe for Lua. Argument 0 is the message name and argument 1
    // the listener. A second argument that is not a function is ignored without a log line.
    ScriptMediatorTest() {
        // Test versions of the script functions that subscribe and unsubscribe.
        for (bool subscribe : {true, false}) {
            host.Register(
                subscribe ? "Subscribe" : "Unsubscribe",
                [subscribe](vk_DataArray& arguments, int32_t, vk_DataArray&) {
                    const vk_Data* function = arguments.At(1);
                    if (!function || function->GetType() != vk_DataType::ScriptFunction) return;
                    const auto& script = *static_cast<const vk_DataScriptFunction*>(function);
                    if (subscribe)
                        GetMediator()->SubscribeScript(arguments.At(0)->GetString(), script);
                    else
                        GetMediator()->UnsubscribeScript(arguments.At(0)->GetString(), script);
                },
                0);
        }
    }

    // Creates the test message id on first use and returns that same id afterwards.
    const vk_MessageId& Id() { return GetMediator()->GetOrCreateId("Event_ScriptTest"); }
    std::string Eval(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }

    LogCapture log;
    vk_ScriptHost host;
};

// A listener receives the message name and its own copy of the payload, so changes made in script
// never reach the sender's table. A null payload arrives as an empty table.
TEST_F(ScriptMediatorTest, AScriptListenerGetsTheNameAndACopyOfThePayload) {
    RunLua(host, R"(Subscribe("Event_ScriptTest", function(name, payload)
        got = name .. ':' .. payload.value
        payload.value = 99
        payload.added = true
    end))");
    vk_DataTable payload;
    payload.SetValue("value", 5);
    GetMediator()->Send(Id(), &payload);
    EXPECT_EQ(Eval("got"), "s:Event_ScriptTest:5");
    EXPECT_EQ(Describe(&payload), "{value=i:5}");  // the script's changes stay in its copy

    RunLua(host, R"(Subscribe("Event_ScriptTest_Null", function(name, payload) empty = next(payload) == nil end))");
    GetMediator()->Send(GetMediator()->GetOrCreateId("Event_ScriptTest_Null"), nullptr);
    EXPECT_EQ(Eval("empty"), "b:1");
    EXPECT_TRUE(log.lines.empty());
}

// Subscribing an equal function twice counts once, so one send raises count by exactly 1.
// Unsubscribing that function removes it, leaving only "other".
TEST_F(ScriptMediatorTest, AnEqualFunctionIsSubscribedOnceAndUnsubscribesIt) {
    RunLua(host, "count = 0; listener = function() count = count + 1 end; other = function() end");
    RunLua(host, "Subscribe('Event_ScriptTest', listener); Subscribe('Event_ScriptTest', listener)");
    RunLua(host, "Subscribe('Event_ScriptTest', other)");
    EXPECT_EQ(GetMediator()->CountSubscribers(Id()), 2u);

    GetMediator()->Send(Id(), nullptr);
    EXPECT_EQ(Eval("count"), "i:1");

    RunLua(host, "Unsubscribe('Event_ScriptTest', listener)");
    EXPECT_EQ(GetMediator()->CountSubscribers(Id()), 1u);
    GetMediator()->Send(Id(), nullptr);
    EXPECT_EQ(Eval("count"), "i:1");
}

// A listener that raises an error is logged once, and delivery still reaches the next listener.
TEST_F(ScriptMediatorTest, AFailingListenerIsReportedAndDeliveryGoesOn) {
    RunLua(host, "Subscribe('Event_ScriptTest', function() error('listener broke', 0) end)");
    RunLua(host, "Subscribe('Event_ScriptTest', function() reached = true end)");
    GetMediator()->Send(Id(), nullptr);
    EXPECT_EQ(Eval("reached"), "b:1");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error: you try to execute code - lua error: listener broke"}));
}

TEST_F(ScriptMediatorTest, MessageNamesBecomeScriptGlobals) {
    // PublishIds turns the known message ids into script globals whose values are their own names.
    // An id created afterwards shows up as a global too.
    GetMediator()->PublishIds();
    EXPECT_EQ(Eval("Event_AltF1"), "s:Event_AltF1");
    EXPECT_EQ(Eval("Command_Application_SwitchLevel"), "s:Command_Application_SwitchLevel");
    GetMediator()->GetOrCreateId("Event_ScriptTest_Created");
    EXPECT_EQ(Eval("Event_ScriptTest_Created"), "s:Event_ScriptTest_Created");
}

}  // namespace

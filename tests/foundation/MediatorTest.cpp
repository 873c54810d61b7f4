/*
 * Pins how vk_Mediator routes messages named by vk_MessageId to engine listeners and to script
 * functions. Listeners subscribe per message; Send walks the list as it stood when it began, skips
 * listeners destroyed meanwhile, and lets a handler send again, finishing the inner delivery
 * before the outer one continues. A payload table travels by pointer so handlers can answer in it,
 * while script listeners get a copy. Ids are found by name in a registry that also holds ids made
 * at run time, which leave with their mediator.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "support/FakeScriptHost.h"

namespace {

// Records what it receives into a shared journal and runs an optional action.
class Recorder : public vk_Listener {
public:
    // The journal is held by reference and must outlive the recorder; the fixture's journal does,
    // since recorders are locals of each test.
    Recorder(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override {
        journal.push_back(name + ":" + id.GetName());
        // The action runs after the entry is written, so anything it causes is journaled after
        // this listener.
        if (action) action(id, payload);
    }
    std::string name;
    std::vector<std::string>& journal;
    std::function<void(const vk_MessageId&, vk_DataTable*)> action;
};

class MediatorTest : public ::testing::Test {
protected:
    // While this mediator lives it is the one GetMediator returns, as the first test checks.
    vk_Mediator mediator;
    std::vector<std::string> journal;
};

TEST_F(MediatorTest, IsTheGlobalMediatorWhileItLives) { EXPECT_EQ(GetMediator(), &mediator); }

TEST_F(MediatorTest, DeliversInSubscriptionOrderAndOncePerListener) {
    Recorder first("first", journal), second("second", journal);
    mediator.Subscribe(msg::Event_AltF1, &second);
    mediator.Subscribe(msg::Event_AltF1, &first);
    // The repeated subscription is ignored: second is delivered once, at the place of its first
    // subscription.
    mediator.Subscribe(msg::Event_AltF1, &second);
    mediator.Send(msg::Event_AltF1, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"second:Event_AltF1", "first:Event_AltF1"}));

    journal.clear();
    mediator.Unsubscribe(msg::Event_AltF1, &second);
    mediator.Send(msg::Event_AltF1, nullptr);
    mediator.Send(msg::Event_AltEnterToggled, nullptr);  // nobody subscribed
    EXPECT_EQ(journal, (std::vector<std::string>{"first:Event_AltF1"}));
}

TEST_F(MediatorTest, TheDeliveryListIsFixedWhenTheSendStarts) {
    Recorder early("early", journal), late("late", journal), added("added", journal);
    early.action = [&](const vk_MessageId&, vk_DataTable*) {
        // Removing and adding here affect only later sends: late still receives this one and added
        // does not.
        mediator.Unsubscribe(msg::Event_AltF1, &late);
        mediator.Subscribe(msg::Event_AltF1, &added);
    };
    mediator.Subscribe(msg::Event_AltF1, &early);
    mediator.Subscribe(msg::Event_AltF1, &late);

    mediator.Send(msg::Event_AltF1, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"early:Event_AltF1", "late:Event_AltF1"}));
    journal.clear();
    early.action = nullptr;
    mediator.Send(msg::Event_AltF1, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"early:Event_AltF1", "added:Event_AltF1"}));
}

TEST_F(MediatorTest, AListenerDestroyedDuringADeliveryIsNotCalled) {
    auto doomed = std::make_unique<Recorder>("doomed", journal);
    Recorder killer("killer", journal);
    // killer is subscribed first, so it runs before doomed and destroys it mid-delivery; doomed is
    // then skipped, and its destruction leaves a single subscriber.
    killer.action = [&](const vk_MessageId&, vk_DataTable*) { doomed.reset(); };
    mediator.Subscribe(msg::Event_AltF1, &killer);
    mediator.Subscribe(msg::Event_AltF1, doomed.get());
    mediator.Send(msg::Event_AltF1, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"killer:Event_AltF1"}));
    EXPECT_EQ(mediator.CountSubscribers(msg::Event_AltF1), 1u);
}

TEST_F(MediatorTest, RequestsAreAnsweredInThePayload) {
    Recorder handler("handler", journal);
    handler.action = [](const vk_MessageId&, vk_DataTable* payload) { payload->SetValue("result", true); };
    mediator.Subscribe(msg::Request_Level_IsLoading, &handler);
    vk_DataTable payload;
    // The handler writes into the sender's table, which is read after Send returns.
    mediator.Send(msg::Request_Level_IsLoading, &payload);
    bool result = false;
    EXPECT_TRUE(payload.GetValue("result", result));
    EXPECT_TRUE(result);
}

TEST_F(MediatorTest, ReentrantSendsAreDeliveredDepthFirst) {
    Recorder outer("outer", journal), inner("inner", journal), after("after", journal);
    outer.action = [&](const vk_MessageId&, vk_DataTable*) { mediator.Send(msg::Command_Pause_Show, nullptr); };
    mediator.Subscribe(msg::Event_AltF1, &outer);
    mediator.Subscribe(msg::Event_AltF1, &after);
    mediator.Subscribe(msg::Command_Pause_Show, &inner);
    mediator.Send(msg::Event_AltF1, nullptr);
    // The nested Send reaches inner completely before the outer delivery moves on to after.
    EXPECT_EQ(journal, (std::vector<std::string>{"outer:Event_AltF1", "inner:Command_Pause_Show", "after:Event_AltF1"}));
}

TEST_F(MediatorTest, ListenersLeaveOnDestructionAndThroughUnsubscribeAll) {
    {
        Recorder shortLived("short", journal);
        mediator.Subscribe(msg::Event_AltF1, &shortLived);
        mediator.Subscribe(msg::Command_Pause_Hide, &shortLived);
    }
    EXPECT_EQ(mediator.CountSubscribers(msg::Event_AltF1), 0u);
    EXPECT_EQ(mediator.CountSubscribers(msg::Command_Pause_Hide), 0u);

    Recorder stays("stays", journal);
    mediator.Subscribe(msg::Event_AltF1, &stays);
    mediator.Subscribe(msg::Command_Pause_Hide, &stays);
    // UnsubscribeAll takes one listener off every message at once.
    mediator.UnsubscribeAll(&stays);
    mediator.Send(msg::Event_AltF1, nullptr);
    mediator.Send(msg::Command_Pause_Hide, nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(MediatorTest, IdsByName) {
    const vk_MessageId& existing = mediator.GetOrCreateId("Event_AltF1");
    // The name of a catalogue id returns the static object itself.
    EXPECT_EQ(&existing, &msg::Event_AltF1);

    const vk_MessageId& created = mediator.GetOrCreateId("Event_Invented");
    EXPECT_EQ(created.GetName(), "Event_Invented");
    // A new name is created once and registered, so later requests and Lookup give the same
    // object.
    EXPECT_EQ(&mediator.GetOrCreateId("Event_Invented"), &created);
    EXPECT_EQ(vk_MessageId::Lookup("Event_Invented"), &created);

    // The null message is never handed out by name: a fresh one takes its place.
    const vk_MessageId& null = mediator.GetOrCreateId("Message_Null");
    EXPECT_NE(&null, &msg::Message_Null);
    EXPECT_EQ(&mediator.GetOrCreateId("Message_Null"), &null);
}

TEST_F(MediatorTest, DynamicIdsLeaveTheRegistryWithTheMediator) {
    {
        vk_Mediator scoped;
        scoped.GetOrCreateId("Event_ScopedOnly");
        EXPECT_NE(vk_MessageId::Lookup("Event_ScopedOnly"), nullptr);
        // While the scoped mediator lives, its run-time "Message_Null" shadows the static one in
        // Lookup.
        EXPECT_NE(&scoped.GetOrCreateId("Message_Null"), &msg::Message_Null);
        EXPECT_NE(vk_MessageId::Lookup("Message_Null"), &msg::Message_Null);
    }
    EXPECT_EQ(vk_MessageId::Lookup("Event_ScopedOnly"), nullptr);
    // The static id answers for its name again once the dynamic one is gone.
    EXPECT_EQ(vk_MessageId::Lookup("Message_Null"), &msg::Message_Null);
}

TEST_F(MediatorTest, AnIdWithAnEmptyNameCarriesNothing) {
    vk_MessageId empty("");
    Recorder listener("l", journal);
    // An id with an empty name takes no subscribers, so neither the subscription nor the send has
    // any effect.
    mediator.Subscribe(empty, &listener);
    mediator.Send(empty, nullptr);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(mediator.CountSubscribers(empty), 0u);
}

TEST_F(MediatorTest, TheCatalogueIsRegisteredWithItsSpellings) {
    // The names are looked up letter for letter, so the registry must hold them exactly as written
    // here.
    for (const char* name : {"Message_Null", "Command_InitializeListener", "Command_EditorShowLogMesage",
                             "Request_Application_GetWidht", "Event_Ostra_Version_Check_Update_Required",
                             "Command_IOS_AddPlayhavenReward", "Event_ObbDownloadStateChanged_Internal"}) {
        EXPECT_NE(vk_MessageId::Lookup(name), nullptr) << name;
    }
    EXPECT_EQ(vk_MessageId::Lookup("Command_EditorShowLogMesage"), &msg::Command_EditorShowLogMesage);
}

class MediatorScriptTest : public MediatorTest {
protected:
    // By the usual order of construction the host is made after the base fixture's mediator and
    // destroyed before it.
    FakeScriptHost host;
};

TEST_F(MediatorScriptTest, ScriptListenersGetTheNameAndACopyOfThePayload) {
    host.onExecute = [](const vk_DataArray& arguments) {
        // The script scribbles on its argument; the sender must not see it.
        const_cast<vk_Data*>(arguments.At(1))->AsTable()->SetValue("scribbled", true);
    };
    mediator.SubscribeScript("Event_AltF1", host.MakeFunction("OnAlt()"));
    vk_DataTable payload;
    payload.SetValue("key", 3);
    mediator.Send(msg::Event_AltF1, &payload);
    mediator.Send(msg::Event_AltF1, nullptr);

    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].arguments->At(0)->GetString(), "Event_AltF1");
    EXPECT_EQ(host.calls[0].arguments->At(1)->Find("key")->GetInt(), 3);
    // The sender's table is untouched, so the script received a copy.
    EXPECT_FALSE(payload.HasKey("scribbled"));
    ASSERT_TRUE(host.calls[1].arguments->At(1)->AsTable());  // an empty table stands in for no payload
    EXPECT_EQ(host.calls[1].arguments->At(1)->AsTable()->Count(), 0u);
}

TEST_F(MediatorScriptTest, ScriptListenersAreComparedByScriptEquality) {
    mediator.SubscribeScript("Event_AltF1", host.MakeFunction("Same()"));
    mediator.SubscribeScript("Event_AltF1", host.MakeFunction("Same()"));  // equal function: ignored
    mediator.SubscribeScript("Event_AltF1", host.MakeFunction("Other()"));
    // CountSubscribers counts script listeners too.
    EXPECT_EQ(mediator.CountSubscribers(msg::Event_AltF1), 2u);
    // A separately made but equal function is enough to remove the subscription.
    mediator.UnsubscribeScript("Event_AltF1", host.MakeFunction("Same()"));
    mediator.Send(msg::Event_AltF1, nullptr);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].chunk->GetSource(), "Other()");
}

TEST_F(MediatorScriptTest, ANewNameIsAMessageOthersCanSubscribeTo) {
    mediator.SubscribeScript("Event_MadeUp", host.MakeFunction("Receive()"));
    EXPECT_EQ(host.globals["Event_MadeUp"], "Event_MadeUp");  // published when created
    vk_DataTable payload;
    // GetOrCreateId returns the id the script subscription created, so a send from the engine side
    // reaches the script.
    mediator.Send(mediator.GetOrCreateId("Event_MadeUp"), &payload);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(MediatorScriptTest, RemovingScriptListenersKeepsEngineListeners) {
    Recorder engine("engine", journal);
    mediator.Subscribe(msg::Event_AltF1, &engine);
    mediator.SubscribeScript("Event_AltF1", host.MakeFunction("A()"));
    mediator.SubscribeScript("Command_Pause_Show", host.MakeFunction("B()"));
    // Only script listeners go, from every message; the engine listener keeps receiving.
    mediator.RemoveScriptListeners();
    mediator.Send(msg::Event_AltF1, nullptr);
    mediator.Send(msg::Command_Pause_Show, nullptr);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"engine:Event_AltF1"}));
}

TEST_F(MediatorScriptTest, PublishIdsMakesEveryNameAGlobal) {
    // Every registered name becomes a script global whose value is the name itself.
    mediator.PublishIds();
    EXPECT_EQ(host.globals["Event_AltF1"], "Event_AltF1");
    EXPECT_EQ(host.globals["Request_Application_GetWidht"], "Request_Application_GetWidht");
    EXPECT_GE(host.globals.size(), 59u);  // the whole catalogue
}

}  // namespace

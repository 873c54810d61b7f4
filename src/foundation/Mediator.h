#pragma once
// The synchronous message bus. Subscribers receive a message in subscription
// order before Send returns; there is no queue.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Data.h"
#include "foundation/MessageId.h"

class vk_ListenerBase {
public:
    virtual ~vk_ListenerBase() = default;
    // `payload` stays owned by the sender and may be null.
    virtual void OnMessage(const vk_MessageId& id, vk_DataTable* payload) = 0;
};

// A listener that leaves every subscription when it is destroyed.
class vk_Listener : public vk_ListenerBase {
public:
    ~vk_Listener() override;
};

class vk_Mediator {
public:
    enum class EntryKind : int32_t { Standard = 1, Script = 2 };

    // A subscription entry: what a message is delivered to.
    class Entry {
    public:
        virtual ~Entry() = default;
        virtual void Deliver(const vk_MessageId& id, vk_DataTable* payload) = 0;
        virtual bool Equals(const Entry& other) const = 0;
        virtual EntryKind GetKind() const = 0;
    };

    // An engine or game-layer listener (not owned).
    class StandartListener final : public Entry {
    public:
        explicit StandartListener(vk_ListenerBase* l) : listener(l) {}
        void Deliver(const vk_MessageId& id, vk_DataTable* payload) override;
        bool Equals(const Entry& other) const override;
        EntryKind GetKind() const override { return EntryKind::Standard; }

        vk_ListenerBase* listener;
        // Set when the listener is destroyed, so that a delivery already under
        // way skips it instead of calling a dead object.
        bool destroyed = false;
    };

    // A script function; it works on a copy of the payload.
    class ScriptListener final : public Entry {
    public:
        explicit ScriptListener(vk_DataScriptFunction f) : function(std::move(f)) {}
        void Deliver(const vk_MessageId& id, vk_DataTable* payload) override;
        bool Equals(const Entry& other) const override;
        EntryKind GetKind() const override { return EntryKind::Script; }

        vk_DataScriptFunction function;
    };

    vk_Mediator();
    virtual ~vk_Mediator();
    vk_Mediator(const vk_Mediator&) = delete;
    vk_Mediator& operator=(const vk_Mediator&) = delete;

    void Subscribe(const vk_MessageId& id, vk_ListenerBase* listener);
    void Unsubscribe(const vk_MessageId& id, vk_ListenerBase* listener);
    void UnsubscribeAll(vk_ListenerBase* listener);
    void SubscribeScript(const std::string& name, const vk_DataScriptFunction& function);
    void UnsubscribeScript(const std::string& name, const vk_DataScriptFunction& function);
    void RemoveScriptListeners();
    // Unsubscribes a listener that is being destroyed and keeps deliveries
    // already under way from calling it.
    void ForgetListener(vk_ListenerBase* listener);

    // Who a message reaches: every subscriber, or the engine's own listeners
    // and not the scripts.
    enum class Delivery { Everyone, EngineOnly };

    void Send(const vk_MessageId& id, vk_DataTable* payload, Delivery delivery = Delivery::Everyone);
    // True while a message of this id is being delivered (a listener sends from its handler).
    bool IsSending(const vk_MessageId& id) const;

    // The id registered under `name`, or a new one; never "Message_Null".
    const vk_MessageId& GetOrCreateId(const std::string& name);
    // Makes every registered name a script global holding the name itself.
    void PublishIds();

    // Number of entries subscribed to `id` (for diagnostics and tests).
    size_t CountSubscribers(const vk_MessageId& id) const;

private:
    void Add(const vk_MessageId& id, std::shared_ptr<Entry> entry);
    void Remove(const vk_MessageId& id, const Entry& probe);
    template <typename Predicate>
    void RemoveIf(Predicate predicate);

    std::vector<std::shared_ptr<vk_MessageId>> dynamicIds;
    std::vector<const vk_MessageId*> sending;  // the messages being delivered, outermost first
    // Declared after dynamicIds so that it is destroyed first.
    std::map<const vk_MessageId*, std::vector<std::shared_ptr<Entry>>> subscriptions;
};

// The one mediator, or null outside its lifetime.
vk_Mediator* GetMediator();

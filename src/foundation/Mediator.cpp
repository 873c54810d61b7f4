/*
 * A synchronous bus keyed by the address of each vk_MessageId. Each id maps to an ordered list of
 * shared entries that wrap engine listeners or script functions. Send delivers to a copy of that
 * list, and the sending stack lets IsSending detect re-entry. A destroyed listener is both erased
 * and flagged, so a delivery already under way skips it. Names unknown to the registry get ids
 * that the mediator owns and publishes as script globals.
 */
#include "foundation/Mediator.h"

#include <algorithm>

#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"

namespace {
// Set by the constructor, so GetMediator returns the most recently constructed mediator until it
// is destroyed.
vk_Mediator* g_mediator = nullptr;

// The global is named by the message name and holds that same name as a string.
void PublishName(const std::string& name) {
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->SetGlobal(vk_DataString(name), name);
}
}  // namespace

vk_Mediator* GetMediator() { return g_mediator; }

// Besides unsubscribing, this flags the entry, so an in-flight Send that still holds it will not
// call this object.
vk_Listener::~vk_Listener() {
    if (vk_Mediator* mediator = GetMediator()) mediator->ForgetListener(this);
}

// ---- entries ------------------------------------------------------------------

void vk_Mediator::StandartListener::Deliver(const vk_MessageId& id, vk_DataTable* payload) {
    // An entry removed by Unsubscribe is not flagged, so a live listener still receives the
    // message being sent.
    if (!destroyed) listener->OnMessage(id, payload);
}

bool vk_Mediator::StandartListener::Equals(const Entry& other) const {
    return other.GetKind() == GetKind() && static_cast<const StandartListener&>(other).listener == listener;
}

void vk_Mediator::ScriptListener::Deliver(const vk_MessageId& id, vk_DataTable* payload) {
    vk_ScriptHostInterface* host = GetScriptHost();
    if (!host) return;
    vk_DataArray arguments;
    arguments.PushValue(id.GetName());
    // Scripts get the id's name and a clone, or an empty table when there is no payload. Script
    // handlers cannot change the sender's table.
    arguments.Push(payload ? payload->Clone() : std::make_unique<vk_DataTable>());
    host->Execute(function, arguments);
}

bool vk_Mediator::ScriptListener::Equals(const Entry& other) const {
    if (other.GetKind() != GetKind()) return false;
    const vk_DataScriptFunction& theirs = static_cast<const ScriptListener&>(other).function;
    // Without a host, functions compare equal only when their chunk fields match.
    if (vk_ScriptHostInterface* host = GetScriptHost()) return host->SameFunction(function, theirs);
    return function.chunk == theirs.chunk;
}

// ---- mediator -----------------------------------------------------------------

vk_Mediator::vk_Mediator() { g_mediator = this; }

// Clears the global only if no later mediator has replaced it.
vk_Mediator::~vk_Mediator() {
    if (g_mediator == this) g_mediator = nullptr;
}

void vk_Mediator::Add(const vk_MessageId& id, std::shared_ptr<Entry> entry) {
    if (id.GetName().empty()) return;
    // Keys are addresses, so two vk_MessageId objects with the same name are separate subscription
    // lists.
    auto& list = subscriptions[&id];
    for (const auto& existing : list) {
        // The existing entries' Equals decides duplicates, so a second Subscribe with the same
        // listener is a no-op.
        if (existing->Equals(*entry)) return;  // at most once per message
    }
    list.push_back(std::move(entry));
}

void vk_Mediator::Remove(const vk_MessageId& id, const Entry& probe) {
    auto it = subscriptions.find(&id);
    if (it == subscriptions.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<Entry>& e) { return e->Equals(probe); }),
               list.end());
}

template <typename Predicate>
void vk_Mediator::RemoveIf(Predicate predicate) {
    for (auto& [id, list] : subscriptions) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<Entry>& e) { return predicate(*e); }),
                   list.end());
    }
}

void vk_Mediator::Subscribe(const vk_MessageId& id, vk_ListenerBase* listener) {
    Add(id, std::make_shared<StandartListener>(listener));
}

void vk_Mediator::Unsubscribe(const vk_MessageId& id, vk_ListenerBase* listener) {
    Remove(id, StandartListener(listener));
}

void vk_Mediator::UnsubscribeAll(vk_ListenerBase* listener) {
    const StandartListener probe(listener);
    RemoveIf([&](const Entry& e) { return e.Equals(probe); });
}

void vk_Mediator::ForgetListener(vk_ListenerBase* listener) {
    RemoveIf([&](Entry& e) {
        if (e.GetKind() != EntryKind::Standard) return false;
        auto& entry = static_cast<StandartListener&>(e);
        if (entry.listener != listener) return false;
        entry.destroyed = true;
        return true;
    });
}

void vk_Mediator::SubscribeScript(const std::string& name, const vk_DataScriptFunction& function) {
    Add(GetOrCreateId(name), std::make_shared<ScriptListener>(function));
}

void vk_Mediator::UnsubscribeScript(const std::string& name, const vk_DataScriptFunction& function) {
    Remove(GetOrCreateId(name), ScriptListener(function));
}

void vk_Mediator::RemoveScriptListeners() {
    RemoveIf([](const Entry& e) { return e.GetKind() == EntryKind::Script; });
}

// Ids with an empty name, and ids with no entries, are dropped without a delivery.
void vk_Mediator::Send(const vk_MessageId& id, vk_DataTable* payload, Delivery delivery) {
    if (id.GetName().empty()) return;
    auto it = subscriptions.find(&id);
    if (it == subscriptions.end() || it->second.empty()) return;
    // The delivery list is fixed now: entries added meanwhile wait for the next
    // message, entries removed meanwhile still get this one.
    const std::vector<std::shared_ptr<Entry>> receivers = it->second;
    // This is pushed before delivery and popped after it. Nested sends stack on top, which is what
    // IsSending searches.
    sending.push_back(&id);
    for (const auto& entry : receivers)
        if (delivery == Delivery::Everyone || entry->GetKind() != EntryKind::Script) entry->Deliver(id, payload);
    sending.pop_back();
}

bool vk_Mediator::IsSending(const vk_MessageId& id) const {
    return std::find(sending.begin(), sending.end(), &id) != sending.end();
}

const vk_MessageId& vk_Mediator::GetOrCreateId(const std::string& name) {
    vk_MessageId* found = vk_MessageId::Lookup(name);
    // A Message_Null result counts as not found, so that id is never handed out.
    if (found && found != &msg::Message_Null) return *found;
    auto created = std::make_shared<vk_MessageId>(name);
    // Kept alive here because the subscriptions map keys are raw pointers to these ids.
    dynamicIds.push_back(created);
    PublishName(name);
    return *created;
}

void vk_Mediator::PublishIds() {
    for (const auto& [name, ids] : vk_MessageId::GetRegistry()) PublishName(name);
}

// Lists emptied by Remove stay in the map, so a message that has had subscribers reports 0.
size_t vk_Mediator::CountSubscribers(const vk_MessageId& id) const {
    auto it = subscriptions.find(&id);
    return it == subscriptions.end() ? 0 : it->second.size();
}

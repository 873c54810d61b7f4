#include "foundation/MessageId.h"

vk_MessageId::Registry& vk_MessageId::MutableRegistry() {
    // Made on the first registration, which happens while static ids are
    // constructed; it outlives every id constructed after it.
    static Registry registry;
    return registry;
}

const vk_MessageId::Registry& vk_MessageId::GetRegistry() { return MutableRegistry(); }

vk_MessageId::vk_MessageId(std::string idName) : name(std::move(idName)) {
    MutableRegistry()[name].push_back(this);
}

vk_MessageId::~vk_MessageId() {
    Registry& registry = MutableRegistry();
    auto it = registry.find(name);
    if (it == registry.end()) return;
    std::erase(it->second, this);
    if (it->second.empty()) registry.erase(it);
}

vk_MessageId* vk_MessageId::Lookup(const std::string& name) {
    const Registry& registry = GetRegistry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.back();
}

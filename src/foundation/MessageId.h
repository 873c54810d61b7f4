#pragma once
// Message identity. Every id registers itself under its name for as long as it
// lives; the bus tells messages apart by id object, not by name.

#include <map>
#include <string>
#include <vector>

class vk_MessageId {
public:
    explicit vk_MessageId(std::string name);
    virtual ~vk_MessageId();
    vk_MessageId(const vk_MessageId&) = delete;
    vk_MessageId& operator=(const vk_MessageId&) = delete;

    const std::string& GetName() const { return name; }
    bool operator==(const vk_MessageId& other) const { return this == &other; }

    // Name -> the live ids of that name in registration order; the last one
    // answers for the name, and when it goes the one before it answers again.
    using Registry = std::map<std::string, std::vector<vk_MessageId*>, std::less<>>;
    static const Registry& GetRegistry();
    // The id registered last under `name`, or null.
    static vk_MessageId* Lookup(const std::string& name);

private:
    static Registry& MutableRegistry();

    const std::string name;
};

#pragma once
// Properties by name. One table per class lists, in order, which property name
// reads and writes which field, so that setting from a variant table and
// getting into one are the same list read by two loops. A new property is one
// line.
//
// Reading uses the typed getters of vk_DataTable: an absent name leaves the
// field alone, a value of an unusable kind logs its conversion line and leaves
// the field alone. Enumerations are read and written as their integer.

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Data.h"

// What a property is, as content tools see it: its name, the kind of value it
// takes, and whether setting it has an effect on the object as it is now (a
// property that exists only while a flag holds is inactive without the flag).
struct vk_PropertyInfo {
    std::string name;
    vk_DataType kind;
    bool active;
};

template <typename Owner>
struct vk_Property {
    using Read = bool (*)(Owner& owner, const vk_DataTable& table, const char* name);
    using Write = void (*)(const Owner& owner, vk_DataTable& table, const char* name);
    using Condition = bool (*)(const Owner& owner);

    const char* name;
    Read read;                 // null: never set from a table
    Write write;               // null: never written into one
    vk_DataType kind;          // the kind of value it is read as
    Condition when = nullptr;  // null: always there; else only while it holds
};

namespace vk_properties {

template <typename Value>
bool ReadValue(const vk_DataTable& table, const char* name, Value& value) {
    if constexpr (std::is_enum_v<Value>) {
        std::underlying_type_t<Value> raw{};
        if (!table.GetValue(name, raw)) return false;
        value = static_cast<Value>(raw);
        return true;
    } else {
        return table.GetValue(name, value);
    }
}

// The kind of variant value a field of type Value is read as; enumerations are integers.
template <typename Value>
constexpr vk_DataType KindOf() {
    if constexpr (std::is_same_v<Value, bool>)
        return vk_DataType::Bool;
    else if constexpr (std::is_same_v<Value, float>)
        return vk_DataType::Float;
    else if constexpr (std::is_same_v<Value, int32_t> || std::is_enum_v<Value>)
        return vk_DataType::Int;
    else if constexpr (std::is_same_v<Value, vk_DataScriptFunction>)
        return vk_DataType::ScriptFunction;
    else {
        static_assert(std::is_same_v<Value, std::string>, "a property is a flag, number, text, handler or enumeration");
        return vk_DataType::String;
    }
}

template <typename Value>
void WriteValue(vk_DataTable& table, const char* name, const Value& value) {
    if constexpr (std::is_enum_v<Value>)
        table.SetValue(name, static_cast<std::underlying_type_t<Value>>(value));
    else
        table.SetValue(name, value);
}

}  // namespace vk_properties

template <typename Owner>
class vk_PropertyTable {
public:
    using Property = vk_Property<Owner>;

    vk_PropertyTable(std::initializer_list<Property> list) : properties(list) {
        for (size_t i = 0; i < properties.size(); ++i) positions.emplace(properties[i].name, i);
    }

    // A field, reached by `locate`: a lambda without captures that takes the
    // owner (const or not) and returns a reference to the field.
    template <typename Locate>
    static Property Field(const char* name, Locate) {
        using Value = std::remove_cvref_t<decltype(Locate{}(std::declval<Owner&>()))>;
        return {name,
                [](Owner& owner, const vk_DataTable& table, const char* key) {
                    return vk_properties::ReadValue<Value>(table, key, Locate{}(owner));
                },
                [](const Owner& owner, vk_DataTable& table, const char* key) {
                    vk_properties::WriteValue<Value>(table, key, Locate{}(owner));
                },
                vk_properties::KindOf<Value>()};
    }

    // A value that goes through the owner's operations: `get` takes the owner
    // and returns the value, `set` takes the owner and the value read.
    // Both are lambdas without captures.
    template <typename Value, typename Get, typename Set>
    static Property Accessor(const char* name, Get, Set) {
        return {name,
                [](Owner& owner, const vk_DataTable& table, const char* key) {
                    Value value{};
                    if (!vk_properties::ReadValue<Value>(table, key, value)) return false;
                    Set{}(owner, value);
                    return true;
                },
                [](const Owner& owner, vk_DataTable& table, const char* key) {
                    vk_properties::WriteValue<Value>(table, key, Get{}(owner));
                },
                vk_properties::KindOf<Value>()};
    }

    // The property is set from tables but never written into one.
    static Property SetOnly(Property property) {
        property.write = nullptr;
        return property;
    }

    // The property is there only while `condition` holds for the owner.
    static Property When(typename Property::Condition condition, Property property) {
        property.when = condition;
        return property;
    }

    // Reads every property present in `table`, in list order; true when any was read.
    bool Read(Owner& owner, const vk_DataTable& table) const {
        bool any = false;
        auto read = [&](const Property& property) {
            if (property.read && (!property.when || property.when(owner)))
                any |= property.read(owner, table, property.name);
        };
        // A script usually sets a property or two: the table's names are looked
        // up then, instead of every property being looked for in the table.
        size_t found[16];
        if (table.Count() <= std::size(found) && table.Count() * 4 < properties.size()) {
            size_t count = 0;
            for (const auto& entry : table) {
                auto position = positions.find(entry.first);
                if (position != positions.end()) found[count++] = position->second;
            }
            std::sort(found, found + count);
            for (size_t i = 0; i < count; ++i) read(properties[found[i]]);
            return any;
        }
        for (const Property& property : properties) read(property);
        return any;
    }

    // Stores every property under its name, replacing what is there.
    void Write(const Owner& owner, vk_DataTable& table) const {
        for (const Property& property : properties)
            if (property.write && (!property.when || property.when(owner)))
                property.write(owner, table, property.name);
    }

    // Appends what every property that can be set is, for `owner` as it is now.
    void Describe(const Owner& owner, std::vector<vk_PropertyInfo>& out) const {
        for (const Property& property : properties)
            if (property.read)
                out.push_back({property.name, property.kind, !property.when || property.when(owner)});
    }

    const std::vector<Property>& GetProperties() const { return properties; }

private:
    std::vector<Property> properties;
    std::unordered_map<std::string_view, size_t> positions;  // name -> place in the list
};

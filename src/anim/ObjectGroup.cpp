/*
 * Registers each name-table class's serialized fields once, when its class table is still empty,
 * and looks a name up by its id.
 */
#include "anim/ObjectGroup.h"

vk_ResObjectBuf::vk_ResObjectBuf() {
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::U16, &vk_ResObjectBuf::id);
        RegisterField(2, vk_FieldType::String, &vk_ResObjectBuf::name);
    }
}

vk_ResObjectGroupBuf::vk_ResObjectGroupBuf() {
    if (ClassTableEmpty()) RegisterListField(1, vk_FieldType::List16, &vk_ResObjectGroupBuf::entries);
}

std::string vk_ResObjectGroupBuf::GetName(int32_t id) const {
    for (const auto& entry : entries) {
        if (entry->id == id) return entry->name;
    }
    return {};
}

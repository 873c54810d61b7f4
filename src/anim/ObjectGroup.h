#pragma once
// The table of numbered names (texture names, mostly) that the binary
// particle-system and animation formats embed as an owned object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/Serialization.h"

// One numbered name. Field 1 (u16): `id`; field 2 (string): `name`.
class vk_ResObjectBuf : public vk_DataSerializationObjectImpl<vk_ResObjectBuf> {
public:
    vk_ResObjectBuf();

    uint16_t id = 65535;
    std::string name;
};

// The group. Field 1 (list, 2-byte count): the entries, each appended before
// it is read.
class vk_ResObjectGroupBuf : public vk_DataSerializationObjectImpl<vk_ResObjectGroupBuf> {
public:
    vk_ResObjectGroupBuf();

    // The name of the first entry with this id, in list order; empty when none.
    std::string GetName(int32_t id) const;

    std::vector<std::unique_ptr<vk_ResObjectBuf>> entries;
};

/*
 * Tests how an owned group of id-and-name entries is read from a binary stream. The tests lay out
 * the bytes by hand and deserialize them into a holder object. Names are looked up by id, and a
 * group with a malformed entry must fail to load together with its holder.
 */
#include <gtest/gtest.h>

#include "anim/ObjectGroup.h"

namespace {

// Groups are always the owned object of a field inside another resource.
class GroupHolder : public vk_DataSerializationObjectImpl<GroupHolder> {
public:
    GroupHolder() {
        // Fields are registered only while the class table is empty, so building a second holder
        // does not add field 3 again.
        if (ClassTableEmpty()) RegisterObjectField(3, &GroupHolder::resources);
    }
    std::unique_ptr<vk_ResObjectGroupBuf> resources;
};

std::string Entry(uint16_t id, const std::string& name) {
    // The id is written low byte first, so id 7 becomes 0x07 0x00. The name length takes a single
    // byte.
    std::string bytes{'\x01', static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), '\x02',
                      static_cast<char>(name.size())};
    return bytes + name + '\0';
}

bool Load(const std::string& stream, vk_DataSerializationObject& object) {
    vk_BinaryReader reader;
    // The stream is prefixed with the header byte that the document reads first.
    reader.Assign("\x01" + stream);
    vk_BinaryDocument document(reader);
    return document.Deserialize(object);
}

TEST(ObjectGroupTest, NamesAreFoundByTheFirstEntryWithTheId) {
    GroupHolder holder;
    const std::string entries = Entry(3, "first") + Entry(3, "second") + Entry(7, "seventh") +
                                std::string("\x02\x04none\x00", 7);  // no id: keeps 65535
    // Field 3 carries the group, and the bytes 0x04 0x00 give its count of 4 entries.
    ASSERT_TRUE(Load(std::string("\x03\x01\x04\x00", 4) + entries + '\0', holder));
    ASSERT_TRUE(holder.resources);
    const vk_ResObjectGroupBuf& group = *holder.resources;
    ASSERT_EQ(group.entries.size(), 4u);
    // Id 3 occurs twice, and the lookup returns the earlier entry's name.
    EXPECT_EQ(group.GetName(3), "first");
    EXPECT_EQ(group.GetName(7), "seventh");
    EXPECT_EQ(group.GetName(4), "");
    EXPECT_EQ(group.entries[3]->id, 65535);
    EXPECT_EQ(group.GetName(65535), "none");
    EXPECT_EQ(group.GetName(-1), "");
}

TEST(ObjectGroupTest, ABrokenEntryFailsTheGroupAndItsHolder) {
    GroupHolder holder;
    // The second entry's name has length 0.
    const std::string entries = Entry(1, "a") + std::string("\x01\x02\x00\x02\x00", 5);
    EXPECT_FALSE(Load(std::string("\x03\x01\x02\x00", 4) + entries, holder));
    // A failed load leaves the holder with no partial group.
    EXPECT_FALSE(holder.resources);
}

}  // namespace

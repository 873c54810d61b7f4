// Arbitrary bytes read as a binary resource document into a family of classes
// that uses every field type, nests objects, lists, arrays and owned pointers,
// and carries descriptors that can never load. The header byte chooses the
// root class and whether a type string comes first. Whatever loads or fails,
// nothing may crash or leak, and counts never buy more room than the bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/anim/SerialFamily.h"
#include "anim/ObjectGroup.h"

namespace {

// No array may hold room for more elements than the input has bytes for, and
// no list more elements than bytes (each takes at least one).
struct RoomCheck {
    size_t inputSize;

    template <typename E>
    void Array(const std::vector<E>& array) const {
        if (array.capacity() > inputSize / sizeof(E)) std::abort();
    }
    void Record(const SerialRecord& record) const {
        Array(record.bytes);
        Array(record.shorts);
        Array(record.floats);
        Array(record.words);
        if (record.ownedBytes) Array(*record.ownedBytes);
        if (record.ownedHalves) Array(*record.ownedHalves);
        if (record.ownedWords) Array(*record.ownedWords);
        if (record.leaves.size() > inputSize) std::abort();
        for (const auto& leaf : record.leaves) Leaf(*leaf);
        Leaf(record.inner);
        if (record.child) Leaf(*record.child);
    }
    void Leaf(const SerialLeaf& leaf) const {
        if (leaf.nested) Record(*leaf.nested);
    }
};

// Good and bad descriptors side by side.
void FillLooseTable(SerialLoose& loose) {
    auto add = [&](uint8_t id, int32_t type, vk_FieldMember member, int32_t elementType = 0) -> vk_FieldDescriptor& {
        vk_FieldDescriptor& field = loose.table[id];
        field.type = type;
        field.member = std::move(member);
        field.elementType = elementType;
        return field;
    };
    add(1, vk_FieldType::U16, vk_FieldMember::Of(&SerialLoose::half));
    add(2, vk_FieldType::Array16, vk_FieldMember::Of(&SerialLoose::halves), vk_FieldType::U16);
    add(3, vk_FieldType::OwnedObject, vk_FieldMember::Of(&SerialLoose::child)).factory =
        [](vk_BinaryDocument&, vk_DataSerializationObject&) { return std::make_unique<SerialLeaf>(); };
    add(4, vk_FieldType::List8, {}).elementFactory = [](vk_DataSerializationObject&) { return nullptr; };
    add(5, 17, vk_FieldMember::Of(&SerialLoose::half));
    add(6, 0, {});
    add(7, vk_FieldType::OwnedObject, vk_FieldMember::Of(&SerialLoose::child));
    add(8, vk_FieldType::List16, {});
    add(9, vk_FieldType::U16, vk_FieldMember::Of(&SerialLoose::half)).converter =
        [](vk_DataSerializationObject&, float value) { return value; };
    add(10, vk_FieldType::Object, vk_FieldMember::Of(&SerialLoose::half));
    add(11, vk_FieldType::S32, vk_FieldMember::Of(&SerialLoose::number)).converter =
        [](vk_DataSerializationObject&, float value) { return value / 255.0f; };
    add(12, vk_FieldType::Array8, vk_FieldMember::Of(&SerialLoose::halves), 9);
    add(13, vk_FieldType::U8, vk_FieldMember::Of(&SerialLoose::small));
    add(14, vk_FieldType::OwnedObject, vk_FieldMember::Of(&SerialLoose::child)).factory =
        [](vk_BinaryDocument&, vk_DataSerializationObject&) { return std::make_unique<SerialRecord>(); };
}

// Groups appear as the owned object of a field of another resource.
class GroupHolder : public vk_DataSerializationObjectImpl<GroupHolder> {
public:
    GroupHolder() {
        if (ClassTableEmpty()) RegisterObjectField(5, &GroupHolder::resources);
    }
    std::unique_ptr<vk_ResObjectGroupBuf> resources;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RoomCheck check{size};
    vk_BinaryReader reader;
    reader.Assign(std::string(reinterpret_cast<const char*>(data), size));
    vk_BinaryDocument document(reader);
    const uint8_t header = document.GetHeader();
    if (header & 0x80) {
        std::string type;
        if (document.ReadTypeString(type) && type.empty()) std::abort();
    }

    SerialJournal journal;
    switch (header % 4) {
        case 0: {
            SerialRecord record(&journal, (header & 0x04) != 0);
            document.Deserialize(record);
            check.Record(record);
            break;
        }
        case 1: {
            SerialLeaf leaf(&journal);
            leaf.customReadsByte = (header & 0x04) != 0;
            document.Deserialize(leaf);
            check.Leaf(leaf);
            break;
        }
        case 2: {
            SerialLoose loose;
            FillLooseTable(loose);
            document.Deserialize(loose);
            check.Array(loose.halves);
            break;
        }
        default: {
            GroupHolder holder;
            document.Deserialize(holder);
            if (holder.resources) {
                if (holder.resources->entries.size() > size) std::abort();
                holder.resources->GetName(3);
            }
            break;
        }
    }
    if (reader.Remaining() < 0) std::abort();
    return 0;
}

/*
 * Reads tagged binary field streams into objects derived from vk_DataSerializationObject. A
 * vk_BinaryDocument wraps a byte reader and takes its header byte at construction. Deserialize
 * then reads one field id at a time, looks it up in the object's shared or copied table, and
 * ReadField dispatches on the type code to the scalar, string, array, list or nested-object
 * readers. Nested objects and list elements come back through Deserialize, and the document's
 * depth counter bounds that recursion. The first reader that returns false ends the whole load.
 */
#include "anim/Serialization.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Width code of the count of an array or list type: 1, 2 or 4 bytes.
int32_t CountWidth(int32_t type) {
    // Any code not listed, which covers the 32-bit forms 11, 14 and 24, yields 3; the result is
    // handed unchanged to ReadCount as its width.
    switch (type) {
        case vk_FieldType::Array8:
        case vk_FieldType::List8:
        case vk_FieldType::OwnedArray8: return 1;
        case vk_FieldType::Array16:
        case vk_FieldType::List16:
        case vk_FieldType::OwnedArray16: return 2;
        default: return 3;
    }
}

// Chooses the read by the size of M alone, so signed and unsigned types of one width share it: an
// int16_t reads a U16, and 0xFFFF converts to -1. The 4-byte branch serves int32_t, uint32_t and
// float; copying the bits keeps a float's pattern, where a cast would convert the integer's value.
template <vk_FieldScalar M>
bool ReadValue(vk_BinaryReader& reader, M& out) {
    if constexpr (sizeof(M) == 1) {
        uint8_t raw = 0;
        if (!reader.ReadU8(raw)) return false;
        out = static_cast<M>(raw);
    } else if constexpr (sizeof(M) == 2) {
        uint16_t raw = 0;
        if (!reader.ReadU16(raw)) return false;
        out = static_cast<M>(raw);
    } else {
        uint32_t raw = 0;
        if (!reader.ReadU32(raw)) return false;
        // Copied, not std::bit_cast: the browser build's C++ library lacks it.
        static_assert(sizeof(M) == sizeof raw);
        std::memcpy(&out, &raw, sizeof out);
    }
    return true;
}

// Calls `visit` with the scalar type of `code` (1 to 7); other codes fail.
template <typename Visit>
bool VisitScalarType(int32_t code, Visit&& visit) {
    switch (code) {
        case vk_FieldType::U8: return visit(std::type_identity<uint8_t>{});
        case vk_FieldType::S8: return visit(std::type_identity<int8_t>{});
        case vk_FieldType::S16: return visit(std::type_identity<int16_t>{});
        case vk_FieldType::U16: return visit(std::type_identity<uint16_t>{});
        case vk_FieldType::S32: return visit(std::type_identity<int32_t>{});
        case vk_FieldType::U32: return visit(std::type_identity<uint32_t>{});
        case vk_FieldType::F32: return visit(std::type_identity<float>{});
        default: return false;
    }
}

// Clears `out` first, so the field replaces earlier contents; a failed read leaves the elements
// read before it.
template <vk_FieldScalar E>
bool ReadElements(vk_BinaryReader& reader, int32_t width, std::vector<E>& out) {
    out.clear();
    uint32_t count = 0;
    if (!reader.ReadCount(width, count)) return false;
    // The count is trusted only as far as the bytes left can hold: a corrupt
    // count must not reserve gigabytes for a short file.
    const size_t fits = static_cast<size_t>(std::max(reader.Remaining(), 0)) / sizeof(E);
    // Example: a count of 1000000 floats with 40 bytes left reserves 10 slots, and the read of the
    // eleventh element fails. A negative Remaining counts as 0.
    out.reserve(std::min(static_cast<size_t>(count), fits));
    for (uint32_t i = 0; i < count; ++i) {
        E value{};
        if (!ReadValue(reader, value)) return false;
        out.push_back(value);
    }
    return true;
}

}  // namespace

vk_BinaryDocument::vk_BinaryDocument(vk_BinaryReader& source) : reader(&source), borrowed(true) {
    if (!reader->ReadU8(header)) header = 0;
}

// A null reader is replaced by an empty one, so `reader` is never null. `reader` sees the moved
// pointer only because ownedReader is declared before it in the class.
vk_BinaryDocument::vk_BinaryDocument(std::unique_ptr<vk_BinaryReader> source)
    : ownedReader(source ? std::move(source) : std::make_unique<vk_BinaryReader>()),
      reader(ownedReader.get()),
      borrowed(false) {
    if (!reader->ReadU8(header)) header = 0;
}

bool vk_BinaryDocument::ReadTypeString(std::string& out) {
    if (header == 0) return false;
    uint8_t present = 0;
    if (!reader->ReadU8(present) || present == 0) return false;
    return reader->ReadString(out);
}

bool vk_BinaryDocument::Deserialize(vk_DataSerializationObject& object) {
    // Leave restores depth on every return below, including early failures, so sibling objects
    // start from the parent's depth.
    if (depth >= maxDepth) return false;
    ++depth;
    struct Leave {
        int32_t& depth;
        ~Leave() { --depth; }
    } leave{depth};

    object.BeginLoad();
    // BeginLoad runs even when CustomLoad then fails; result 1 skips the field loop but still
    // reaches EndLoad, and 2 returns before it.
    const int32_t custom = object.CustomLoad(*this);
    if (custom == 2) return false;
    if (custom != 1) {
        const vk_FieldTable* table = nullptr;
        // Filled per call when the class has no shared table. If GetSharedTable stores nothing,
        // table stays null: a stream that starts with id 0 still succeeds, while any other id
        // fails.
        vk_FieldTable ownTable;
        if (object.UsesSharedTable()) {
            object.GetSharedTable(table, 0);
        } else {
            object.FillTable(ownTable, 0);
            table = &ownTable;
        }
        for (uint8_t id = ReadFieldId(); id != 0; id = ReadFieldId()) {
            // There is no length with which to skip a field nobody knows.
            if (!table) return false;
            const auto found = table->find(id);
            if (found == table->end()) return false;
            if (!ReadField(object, id, found->second)) return false;
        }
    }
    object.EndLoad();
    return true;
}

uint8_t vk_BinaryDocument::ReadFieldId() {
    // The end of the data ends the stream as a 0 id does.
    uint8_t id = 0;
    return reader->ReadU8(id) ? id : 0;
}

// The id is passed on only to the readers that call the owner's hooks. Codes 0, 17 to 20 and above
// 24 reach the default and fail.
bool vk_BinaryDocument::ReadField(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field) {
    switch (field.type) {
        case vk_FieldType::U8:
        case vk_FieldType::S8:
        case vk_FieldType::S16:
        case vk_FieldType::U16:
        case vk_FieldType::S32:
        case vk_FieldType::U32:
        case vk_FieldType::F32: return ReadScalar(owner, field);
        case vk_FieldType::String: {
            std::string* text = field.member.Resolve<std::string>(owner);
            return text && reader->ReadString(*text);
        }
        case vk_FieldType::Array8:
        case vk_FieldType::Array16:
        case vk_FieldType::Array32: return ReadArray(owner, field, CountWidth(field.type), false);
        case vk_FieldType::List8:
        case vk_FieldType::List16:
        case vk_FieldType::List32: return ReadList(owner, id, field, CountWidth(field.type));
        case vk_FieldType::Object: return ReadEmbedded(owner, id, field);
        case vk_FieldType::OwnedObject: return ReadOwnedObject(owner, id, field);
        case vk_FieldType::OwnedString: return ReadOwnedString(owner, field);
        case vk_FieldType::OwnedArray8:
        case vk_FieldType::OwnedArray16:
        case vk_FieldType::OwnedArray32: return ReadArray(owner, field, CountWidth(field.type), true);
        default: return false;
    }
}

bool vk_BinaryDocument::ReadScalar(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field) {
    return VisitScalarType(field.type, [&](auto tag) {
        using Wire = typename decltype(tag)::type;
        if (!field.converter) {
            Wire* member = field.member.Resolve<Wire>(owner);
            return member && ReadValue(*reader, *member);
        }
        // Widening keeps the sign of the wire type: all ones is -1 for a
        // signed field and 4294967295 for an unsigned one.
        float* member = field.member.Resolve<float>(owner);
        Wire value{};
        if (!member || !ReadValue(*reader, value)) return false;
        *member = field.converter(owner, static_cast<float>(value));
        return true;
    });
}

bool vk_BinaryDocument::ReadArray(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field, int32_t width,
                                  bool owned) {
    return VisitScalarType(field.elementType, [&](auto tag) {
        using Element = typename decltype(tag)::type;
        // A member whose element type differs from elementType resolves to null, which fails the
        // load.
        if (!owned) {
            std::vector<Element>* array = field.member.Resolve<std::vector<Element>>(owner);
            return array && ReadElements(*reader, width, *array);
        }
        auto* slot = field.member.Resolve<std::unique_ptr<std::vector<Element>>>(owner);
        if (!slot) return false;
        // A vector made here is dropped again when the read fails, so the member is left as it
        // was; an existing vector is reused and keeps what ReadElements left in it.
        const bool created = !*slot;
        if (created) *slot = std::make_unique<std::vector<Element>>();
        if (ReadElements(*reader, width, **slot)) return true;
        if (created) slot->reset();
        return false;
    });
}

bool vk_BinaryDocument::ReadList(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field,
                                 int32_t width) {
    // Each element is made by the owner's factory, announced with ElementCreated, read, then
    // announced with ElementLoaded; an element whose read fails stays with the owner. Example: a
    // count of 5 with the data ending after two elements returns true with two.
    uint32_t count = 0;
    if (!reader->ReadCount(width, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // A stream that simply ends is complete, and so is a list whose data
        // ends before its count: the elements beyond the data are not made,
        // or a corrupt count would make billions of empty ones.
        if (reader->Remaining() <= 0) return true;
        if (!field.elementFactory) return false;
        vk_DataSerializationObject* element = field.elementFactory(owner);
        if (!element) return false;
        owner.ElementCreated(id, *element);
        if (!Deserialize(*element)) return false;
        owner.ElementLoaded(id, *element);
    }
    return true;
}

bool vk_BinaryDocument::ReadEmbedded(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field) {
    // The child is a member of the owner and is read in place; AfterChildLoad runs only when its
    // read succeeded.
    vk_DataSerializationObject* child = field.member.ResolveObject(owner);
    if (!child) return false;
    owner.BeforeChildLoad(id, *child);
    if (!Deserialize(*child)) return false;
    owner.AfterChildLoad(id, *child);
    return true;
}

bool vk_BinaryDocument::ReadOwnedObject(vk_DataSerializationObject& owner, uint8_t id,
                                        const vk_FieldDescriptor& field) {
    // `fits` is checked before the child's fields are read, so a child of the wrong class fails
    // early. `take` replaces the member's earlier object only after a successful read, so a failed
    // read leaves that object untouched.
    const vk_FieldMember::OwnedObject* slot = field.member.OwnedSlot();
    if (!slot || !field.factory) return false;
    std::unique_ptr<vk_DataSerializationObject> child = field.factory(*this, owner);
    if (!child || !slot->fits(owner, *child)) return false;
    owner.BeforeChildLoad(id, *child);
    if (!Deserialize(*child)) return false;  // the child is destroyed here
    owner.AfterChildLoad(id, *child);
    slot->take(owner, std::move(child));
    return true;
}

bool vk_BinaryDocument::ReadOwnedString(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field) {
    // Same pattern as owned arrays: a string made here is released on failure, and an existing one
    // is reused.
    auto* slot = field.member.Resolve<std::unique_ptr<std::string>>(owner);
    if (!slot) return false;
    const bool created = !*slot;
    if (created) *slot = std::make_unique<std::string>();
    if (reader->ReadString(**slot)) return true;
    if (created) slot->reset();
    return false;
}

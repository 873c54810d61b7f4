#pragma once
// Reading of the compact binary resource forms (particle systems, complex
// animations, object groups). A resource is a stream of tagged fields: a
// one-byte field id, then the value, until a 0 id or the end of the data.
// Each class maps its field ids to a field type and a member in a field table
// that all its instances share. Nothing here writes the format, and nothing
// here logs: a failed load is reported to the caller, who decides.
//
// Members are bound by pointer-to-member, not by byte offset: a descriptor
// holds a vk_FieldMember made from `&Class::member`, which remembers the
// member's exact C++ type. The reader asks for the type that the field's type
// code needs and gets null when the member has another type (or the object is
// not of the member's class), which fails the load instead of writing over
// unrelated memory. Wire types map to member types as follows:
//   1 uint8_t, 2 int8_t, 3 int16_t, 4 uint16_t, 5 int32_t, 6 uint32_t, 7 float
//   (any of them into a float member when the field has a converter),
//   8 std::string, 21 std::unique_ptr<std::string>,
//   9-11 std::vector<E>, 22-24 std::unique_ptr<std::vector<E>> with E one of
//   the seven scalar types (the element type code follows from E),
//   15 a member object derived from vk_DataSerializationObject,
//   16 std::unique_ptr<C> with C derived from vk_DataSerializationObject,
//   12-14 no member: the element factory decides where elements live.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/BinaryReader.h"

class vk_BinaryDocument;
class vk_DataSerializationObject;

// Field type codes. 17 to 20 and everything above 24 are invalid.
namespace vk_FieldType {
inline constexpr int32_t U8 = 1;
inline constexpr int32_t S8 = 2;
inline constexpr int32_t S16 = 3;
inline constexpr int32_t U16 = 4;
inline constexpr int32_t S32 = 5;
inline constexpr int32_t U32 = 6;
inline constexpr int32_t F32 = 7;
inline constexpr int32_t String = 8;
inline constexpr int32_t Array8 = 9;  // the number is the width of the element count in bits
inline constexpr int32_t Array16 = 10;
inline constexpr int32_t Array32 = 11;
inline constexpr int32_t List8 = 12;
inline constexpr int32_t List16 = 13;
inline constexpr int32_t List32 = 14;
inline constexpr int32_t Object = 15;
inline constexpr int32_t OwnedObject = 16;
inline constexpr int32_t OwnedString = 21;
inline constexpr int32_t OwnedArray8 = 22;
inline constexpr int32_t OwnedArray16 = 23;
inline constexpr int32_t OwnedArray32 = 24;
}  // namespace vk_FieldType

// The scalar member types of codes 1 to 7, and the code of each.
template <typename M>
concept vk_FieldScalar = std::same_as<M, uint8_t> || std::same_as<M, int8_t> || std::same_as<M, int16_t> ||
                         std::same_as<M, uint16_t> || std::same_as<M, int32_t> || std::same_as<M, uint32_t> ||
                         std::same_as<M, float>;

template <vk_FieldScalar M>
inline constexpr int32_t vk_ScalarTypeCode = std::same_as<M, uint8_t>    ? 1
                                             : std::same_as<M, int8_t>   ? 2
                                             : std::same_as<M, int16_t>  ? 3
                                             : std::same_as<M, uint16_t> ? 4
                                             : std::same_as<M, int32_t>  ? 5
                                             : std::same_as<M, uint32_t> ? 6
                                                                         : 7;

// Whether M is an owning pointer to a serialisable object (type 16 members).
template <typename M>
inline constexpr bool vk_IsOwnedObjectPointer = false;
template <typename Child>
inline constexpr bool vk_IsOwnedObjectPointer<std::unique_ptr<Child>> =
    std::is_base_of_v<vk_DataSerializationObject, Child>;

// Where a field's value goes inside its owning object.
class vk_FieldMember {
public:
    template <typename M>
    using Access = std::function<M*(vk_DataSerializationObject& owner)>;
    // Type 16: whether a child fits the member, and storing it there (the
    // member's earlier object is destroyed).
    struct OwnedObject {
        std::function<bool(vk_DataSerializationObject& owner, const vk_DataSerializationObject& child)> fits;
        std::function<void(vk_DataSerializationObject& owner, std::unique_ptr<vk_DataSerializationObject> child)> take;
    };

    // No member (list fields).
    vk_FieldMember() = default;

    // Binds `member` of class C; objects that are not a C resolve to null.
    template <typename C, typename M>
        requires std::derived_from<C, vk_DataSerializationObject>
    static vk_FieldMember Of(M C::*member);

    // The member of `owner` when it has exactly the type M, otherwise null.
    template <typename M>
    M* Resolve(vk_DataSerializationObject& owner) const {
        const Access<M>* access = std::get_if<Access<M>>(&binding);
        return access ? (*access)(owner) : nullptr;
    }
    // The embedded object of a type 15 field, or null.
    vk_DataSerializationObject* ResolveObject(vk_DataSerializationObject& owner) const {
        return Resolve<vk_DataSerializationObject>(owner);
    }
    // The owned-object slot of a type 16 field, or null.
    const OwnedObject* OwnedSlot() const { return std::get_if<OwnedObject>(&binding); }

private:
    template <typename E>
    using ArrayAccess = Access<std::vector<E>>;
    template <typename E>
    using OwnedArrayAccess = Access<std::unique_ptr<std::vector<E>>>;

    std::variant<std::monostate,
                 Access<uint8_t>, Access<int8_t>, Access<int16_t>, Access<uint16_t>, Access<int32_t>,
                 Access<uint32_t>, Access<float>,
                 Access<std::string>, Access<std::unique_ptr<std::string>>,
                 ArrayAccess<uint8_t>, ArrayAccess<int8_t>, ArrayAccess<int16_t>, ArrayAccess<uint16_t>,
                 ArrayAccess<int32_t>, ArrayAccess<uint32_t>, ArrayAccess<float>,
                 OwnedArrayAccess<uint8_t>, OwnedArrayAccess<int8_t>, OwnedArrayAccess<int16_t>,
                 OwnedArrayAccess<uint16_t>, OwnedArrayAccess<int32_t>, OwnedArrayAccess<uint32_t>,
                 OwnedArrayAccess<float>,
                 Access<vk_DataSerializationObject>, OwnedObject>
        binding;
};

// Turns a scalar read from the stream (widened to float) into the member's value.
using vk_FieldConverter = std::function<float(vk_DataSerializationObject& owner, float value)>;
// Makes the object of a type 16 field; null fails the load. (Not the scene's
// vk_ObjectFactory: a file that loads particle systems includes both.)
using vk_FieldObjectFactory =
    std::function<std::unique_ptr<vk_DataSerializationObject>(vk_BinaryDocument& document,
                                                               vk_DataSerializationObject& owner)>;
// Makes the next element of a list field (types 12 to 14) and returns it; null
// fails the load. The element belongs to the owner from the start (the
// factory stores it, typically by appending it to a list), so an element whose
// read fails is never lost track of.
using vk_ElementFactory = std::function<vk_DataSerializationObject*(vk_DataSerializationObject& owner)>;

// One field id's entry in a class's table.
struct vk_FieldDescriptor {
    int32_t type = 0;
    int32_t elementType = 0;  // arrays: the scalar code (1 to 7) of the elements
    vk_FieldMember member;
    vk_FieldConverter converter;
    vk_FieldObjectFactory factory;
    vk_ElementFactory elementFactory;
};

using vk_FieldTable = std::map<uint8_t, vk_FieldDescriptor>;

// Reads one binary resource from a byte reader: the header byte, the type
// string, and field streams into objects.
class vk_BinaryDocument {
public:
    // Deeper nesting fails the load: nested objects recurse, and a corrupt
    // file must not be able to exhaust the stack. Real content nests a few levels.
    static constexpr int32_t maxDepth = 256;

    // Reads the header byte from `reader` (0 when there is none); the reader
    // stays the caller's.
    explicit vk_BinaryDocument(vk_BinaryReader& reader);
    // The same, and the document destroys the reader with itself.
    explicit vk_BinaryDocument(std::unique_ptr<vk_BinaryReader> reader);
    vk_BinaryDocument(const vk_BinaryDocument&) = delete;
    vk_BinaryDocument& operator=(const vk_BinaryDocument&) = delete;

    uint8_t GetHeader() const { return header; }
    vk_BinaryReader& GetReader() { return *reader; }
    bool IsBorrowed() const { return borrowed; }

    // Fails when the header is 0 or the presence byte is 0; otherwise reads
    // a length-prefixed string.
    bool ReadTypeString(std::string& out);
    // Reads one object's field stream into `object`. On failure the members
    // read so far keep their new values and EndLoad is not called.
    bool Deserialize(vk_DataSerializationObject& object);

private:
    uint8_t ReadFieldId();
    bool ReadField(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field);
    bool ReadScalar(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field);
    bool ReadArray(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field, int32_t width, bool owned);
    bool ReadList(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field, int32_t width);
    bool ReadEmbedded(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field);
    bool ReadOwnedObject(vk_DataSerializationObject& owner, uint8_t id, const vk_FieldDescriptor& field);
    bool ReadOwnedString(vk_DataSerializationObject& owner, const vk_FieldDescriptor& field);

    uint8_t header = 0;
    std::unique_ptr<vk_BinaryReader> ownedReader;
    vk_BinaryReader* reader = nullptr;
    bool borrowed = true;
    int32_t depth = 0;
};

// The base of every class a field stream can fill. The defaults do nothing;
// a class overrides what it needs.
class vk_DataSerializationObject {
public:
    virtual ~vk_DataSerializationObject() = default;

    virtual bool UsesSharedTable() const { return false; }
    // Stores the class's shared table in `table` (flag 0).
    virtual void GetSharedTable(const vk_FieldTable*& /*table*/, int32_t /*flag*/) const {}
    // Copies the class's descriptors into `table` (flag 0); used when the
    // object has no shared table.
    virtual void FillTable(vk_FieldTable& /*table*/, int32_t /*flag*/) const {}
    virtual void BeginLoad() {}
    // After the object's fields were read: build derived data here.
    virtual void EndLoad() {}
    // Around a nested object of field `id` (types 15 and 16); after only when it was read.
    virtual void BeforeChildLoad(uint8_t /*id*/, vk_DataSerializationObject& /*child*/) {}
    virtual void AfterChildLoad(uint8_t /*id*/, vk_DataSerializationObject& /*child*/) {}
    // A list element of field `id` was made and is about to be read, and was read.
    virtual void ElementCreated(uint8_t /*id*/, vk_DataSerializationObject& /*element*/) {}
    virtual void ElementLoaded(uint8_t /*id*/, vk_DataSerializationObject& /*element*/) {}
    // A class may read its data itself: 0 continues with the tagged fields,
    // 1 ends the load successfully, 2 fails it.
    virtual int32_t CustomLoad(vk_BinaryDocument& /*document*/) { return 0; }

protected:
    bool sharedTable = false;
};

// Gives class T one field table shared by all its instances. T derives from
// vk_DataSerializationObjectImpl<T> and registers its fields in its
// constructor when ClassTableEmpty() says no instance has done so yet.
template <typename T>
class vk_DataSerializationObjectImpl : public vk_DataSerializationObject {
public:
    bool UsesSharedTable() const override { return sharedTable; }
    void GetSharedTable(const vk_FieldTable*& table, int32_t flag) const override {
        if (flag == 0) table = &ClassTable();
    }
    void FillTable(vk_FieldTable& table, int32_t flag) const override {
        if (flag != 0) return;
        for (const auto& [id, field] : ClassTable()) table[id] = field;
    }

    static const vk_FieldTable& GetClassTable() { return ClassTable(); }

protected:
    // The typed forms of the descriptor's functions, given the object as a T.
    using Converter = std::function<float(T& owner, float value)>;
    template <typename Child>
    using ObjectFactory = std::function<std::unique_ptr<Child>(vk_BinaryDocument& document, T& owner)>;
    using ElementFactory = std::function<vk_DataSerializationObject*(T& owner)>;

    static bool ClassTableEmpty() { return ClassTable().empty(); }

    // Types 1 to 8 and 15 into a member of the matching type (see the top of
    // this file); any other type, or a member that does not fit it, is
    // ignored and nothing is stored.
    template <typename C, typename M>
        requires std::is_base_of_v<C, T>
    static void RegisterField(uint8_t id, int32_t type, M C::*member) {
        if (!FitsPlainField<M>(type)) return;
        vk_FieldDescriptor field;
        field.type = type;
        field.member = vk_FieldMember::Of<T>(static_cast<M T::*>(member));
        ClassTable()[id] = std::move(field);
    }

    // A scalar of type 1 to 7 turned into a float member by `converter`.
    template <typename C>
        requires std::is_base_of_v<C, T>
    static void RegisterConvertedField(uint8_t id, int32_t type, float C::*member, Converter converter) {
        if (type < vk_FieldType::U8 || type > vk_FieldType::F32 || !converter) return;
        vk_FieldDescriptor field;
        field.type = type;
        field.member = vk_FieldMember::Of<T>(static_cast<float T::*>(member));
        field.converter = [converter = std::move(converter)](vk_DataSerializationObject& owner, float value) {
            T* object = dynamic_cast<T*>(&owner);
            return object ? converter(*object, value) : value;
        };
        ClassTable()[id] = std::move(field);
    }

    // An array (types 9 to 11) of the scalar E.
    template <typename C, vk_FieldScalar E>
        requires std::is_base_of_v<C, T>
    static void RegisterArrayField(uint8_t id, int32_t type, std::vector<E> C::*member) {
        if (type < vk_FieldType::Array8 || type > vk_FieldType::Array32) return;
        RegisterArray(id, type, vk_FieldMember::Of<T>(static_cast<std::vector<E> T::*>(member)),
                      vk_ScalarTypeCode<E>);
    }
    // An array held by an owned pointer (types 22 to 24), made when absent.
    template <typename C, vk_FieldScalar E>
        requires std::is_base_of_v<C, T>
    static void RegisterArrayField(uint8_t id, int32_t type, std::unique_ptr<std::vector<E>> C::*member) {
        if (type < vk_FieldType::OwnedArray8 || type > vk_FieldType::OwnedArray32) return;
        RegisterArray(id, type, vk_FieldMember::Of<T>(static_cast<std::unique_ptr<std::vector<E>> T::*>(member)),
                      vk_ScalarTypeCode<E>);
    }

    // A string held by an owned pointer (type 21), made when absent.
    template <typename C>
        requires std::is_base_of_v<C, T>
    static void RegisterStringField(uint8_t id, std::unique_ptr<std::string> C::*member) {
        vk_FieldDescriptor field;
        field.type = vk_FieldType::OwnedString;
        field.member = vk_FieldMember::Of<T>(static_cast<std::unique_ptr<std::string> T::*>(member));
        ClassTable()[id] = std::move(field);
    }

    // An owned object (type 16) made by `factory`; a null factory fails the
    // load when the field is met.
    template <typename C, typename Child>
        requires std::is_base_of_v<C, T> && std::derived_from<Child, vk_DataSerializationObject>
    static void RegisterObjectField(uint8_t id, std::unique_ptr<Child> C::*member,
                                    std::type_identity_t<ObjectFactory<Child>> factory) {
        vk_FieldDescriptor field;
        field.type = vk_FieldType::OwnedObject;
        field.member = vk_FieldMember::Of<T>(static_cast<std::unique_ptr<Child> T::*>(member));
        if (factory) {
            field.factory = [factory = std::move(factory)](vk_BinaryDocument& document,
                                                           vk_DataSerializationObject& owner)
                -> std::unique_ptr<vk_DataSerializationObject> {
                T* object = dynamic_cast<T*>(&owner);
                if (!object) return nullptr;
                return factory(document, *object);
            };
        }
        ClassTable()[id] = std::move(field);
    }
    // The same with a factory that makes a default-constructed Child.
    template <typename C, typename Child>
        requires std::is_base_of_v<C, T> && std::derived_from<Child, vk_DataSerializationObject>
    static void RegisterObjectField(uint8_t id, std::unique_ptr<Child> C::*member) {
        RegisterObjectField(id, member,
                            ObjectFactory<Child>([](vk_BinaryDocument&, T&) { return std::make_unique<Child>(); }));
    }

    // A list (types 12 to 14) whose elements `elementFactory` makes; a null
    // factory fails the load when an element is due.
    static void RegisterListField(uint8_t id, int32_t type, ElementFactory elementFactory) {
        if (type < vk_FieldType::List8 || type > vk_FieldType::List32) return;
        vk_FieldDescriptor field;
        field.type = type;
        if (elementFactory) {
            field.elementFactory = [elementFactory = std::move(elementFactory)](
                                       vk_DataSerializationObject& owner) -> vk_DataSerializationObject* {
                T* object = dynamic_cast<T*>(&owner);
                return object ? elementFactory(*object) : nullptr;
            };
        }
        ClassTable()[id] = std::move(field);
    }
    // A list whose elements are appended to `list` as new, default-constructed
    // Elements before each is read.
    template <typename C, typename Element>
        requires std::is_base_of_v<C, T> && std::derived_from<Element, vk_DataSerializationObject>
    static void RegisterListField(uint8_t id, int32_t type, std::vector<std::unique_ptr<Element>> C::*list) {
        RegisterListField(id, type, [list](T& owner) -> vk_DataSerializationObject* {
            return (owner.*list).emplace_back(std::make_unique<Element>()).get();
        });
    }

private:
    // Only T derives from vk_DataSerializationObjectImpl<T>, so the shared
    // table always describes the object it is used for.
    friend T;
    vk_DataSerializationObjectImpl() { sharedTable = true; }

    static vk_FieldTable& ClassTable() {
        static vk_FieldTable table;
        return table;
    }

    template <typename M>
    static constexpr bool FitsPlainField(int32_t type) {
        if constexpr (vk_FieldScalar<M>) return type == vk_ScalarTypeCode<M>;
        else if constexpr (std::same_as<M, std::string>) return type == vk_FieldType::String;
        else if constexpr (std::derived_from<M, vk_DataSerializationObject>) return type == vk_FieldType::Object;
        else return false;
    }

    static void RegisterArray(uint8_t id, int32_t type, vk_FieldMember member, int32_t elementType) {
        vk_FieldDescriptor field;
        field.type = type;
        field.elementType = elementType;
        field.member = std::move(member);
        ClassTable()[id] = std::move(field);
    }
};

template <typename C, typename M>
    requires std::derived_from<C, vk_DataSerializationObject>
vk_FieldMember vk_FieldMember::Of(M C::*member) {
    vk_FieldMember result;
    if constexpr (std::derived_from<M, vk_DataSerializationObject>) {
        result.binding = Access<vk_DataSerializationObject>(
            [member](vk_DataSerializationObject& owner) -> vk_DataSerializationObject* {
                C* object = dynamic_cast<C*>(&owner);
                return object ? &(object->*member) : nullptr;
            });
    } else if constexpr (vk_IsOwnedObjectPointer<M>) {
        using Child = typename M::element_type;
        OwnedObject slot;
        slot.fits = [](vk_DataSerializationObject& owner, const vk_DataSerializationObject& child) {
            return dynamic_cast<C*>(&owner) && dynamic_cast<const Child*>(&child);
        };
        // Only called after `fits` accepted the pair.
        slot.take = [member](vk_DataSerializationObject& owner, std::unique_ptr<vk_DataSerializationObject> child) {
            C* object = dynamic_cast<C*>(&owner);
            Child* typed = dynamic_cast<Child*>(child.get());
            if (!object || !typed) return;
            child.release();
            (object->*member).reset(typed);
        };
        result.binding = std::move(slot);
    } else {
        result.binding = Access<M>([member](vk_DataSerializationObject& owner) -> M* {
            C* object = dynamic_cast<C*>(&owner);
            return object ? &(object->*member) : nullptr;
        });
    }
    return result;
}

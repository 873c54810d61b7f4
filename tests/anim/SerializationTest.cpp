/*
 * Tests for the binary field-stream loader. `Bytes` builds little-endian streams by hand and
 * `Load` runs them through a `vk_BinaryDocument` into objects from SerialFamily.h. The tests then
 * check member values and the hook journal. They cover every field type, where a stream ends,
 * failing and cut-off input, converters, lists, nested objects, `CustomLoad` results, the depth
 * limit, hand-made descriptors, registration rules and the document header. `SerialRecord`
 * registers its fields in its class table only while that table is empty, so every record in a
 * test reads the same ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "anim/Serialization.h"
#include "anim/SerialFamily.h"

namespace {

// Builds a byte stream the way the binary resource files lay it out.
struct Bytes {
    Bytes& U8(uint8_t value) {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    // Low byte first: U16(0x8000) appends 0x00 then 0x80, and U32 splits into two such halves the
    // same way.
    Bytes& U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    Bytes& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    Bytes& F32(float value) { return U32(std::bit_cast<uint32_t>(value)); }
    // A one-byte length, then the text; a text longer than 255 bytes would have its length
    // truncated.
    Bytes& Str(const std::string& text) {
        U8(static_cast<uint8_t>(text.size()));
        data += text;
        return *this;
    }
    std::string data;
};

// Reads `stream` as the root field stream of a document (after its header byte).
bool Load(const Bytes& stream, vk_DataSerializationObject& object) {
    vk_BinaryReader reader;
    reader.Assign("\x01" + stream.data);
    vk_BinaryDocument document(reader);
    // Only the loader's success flag comes back; effects on `object` and any journal are checked
    // by the caller.
    return document.Deserialize(object);
}

// "record end" is written only by `SerialRecord::EndLoad`, so its absence shows that the root's
// EndLoad never ran.
bool Ended(const SerialJournal& journal) {
    return std::find(journal.begin(), journal.end(), "record end") != journal.end();
}

TEST(SerializationTest, ReadsEveryFieldTypeIntoItsMember) {
    SerialJournal journal;
    SerialRecord record(&journal);
    Bytes stream;
    // The same bit patterns land differently by type: 0x80 as S8 is -128, 0x8000 as S16 is -32768,
    // and 0xFFFFFFFE is -2 as S32 but stays 0xFFFFFFFE as U32.
    stream.U8(1).U8(200).U8(2).U8(0x80).U8(3).U16(0x8000).U8(4).U16(0xFFFE);
    stream.U8(5).U32(0xFFFFFFFE).U8(6).U32(0xFFFFFFFE).U8(7).F32(-2.5f).U8(8).Str("hello");
    // Id 9 (Array8): a one-byte count of 2, then two one-byte elements.
    stream.U8(9).U8(2).U8(7).U8(255);
    // Id 10 (Array16): a two-byte count; 0xFFFF as an int16_t element becomes -1.
    stream.U8(10).U16(2).U16(0xFFFF).U16(300);
    // Id 11 (Array32): a four-byte count, then one float element.
    stream.U8(11).U32(1).F32(0.25f);
    // Id 25 is registered as Array8 over a uint32_t vector: the count takes one byte, while each
    // element takes four, the width of the vector's element.
    stream.U8(25).U8(1).U32(0xDEADBEEF);
    stream.U8(21).Str("owned");
    // Owned arrays follow the same rule: one-, two- and four-byte counts for ids 22, 23 and 24,
    // each creating the owned vector.
    stream.U8(22).U8(1).U8(0xFF);
    stream.U8(23).U16(2).U16(1).U16(65535);
    stream.U8(24).U32(1).U32(0x80000000);
    stream.U8(0);

    ASSERT_TRUE(Load(stream, record));
    EXPECT_EQ(record.u8, 200);
    EXPECT_EQ(record.s8, -128);
    EXPECT_EQ(record.s16, -32768);
    EXPECT_EQ(record.u16, 0xFFFE);
    EXPECT_EQ(record.s32, -2);
    EXPECT_EQ(record.u32, 0xFFFFFFFEu);
    EXPECT_EQ(record.f32, -2.5f);
    EXPECT_EQ(record.text, "hello");
    EXPECT_EQ(record.bytes, (std::vector<uint8_t>{7, 255}));
    EXPECT_EQ(record.shorts, (std::vector<int16_t>{-1, 300}));
    EXPECT_EQ(record.floats, (std::vector<float>{0.25f}));
    EXPECT_EQ(record.words, (std::vector<uint32_t>{0xDEADBEEF}));
    ASSERT_TRUE(record.ownedText);
    EXPECT_EQ(*record.ownedText, "owned");
    ASSERT_TRUE(record.ownedBytes && record.ownedHalves && record.ownedWords);
    EXPECT_EQ(*record.ownedBytes, (std::vector<int8_t>{-1}));
    EXPECT_EQ(*record.ownedHalves, (std::vector<uint16_t>{1, 65535}));
    EXPECT_EQ(*record.ownedWords, (std::vector<int32_t>{INT32_MIN}));
    // No child objects or lists are read, so only the root's own hooks appear.
    EXPECT_EQ(journal, (SerialJournal{"record begin", "record end"}));
}

TEST(SerializationTest, StreamsEndAtAZeroIdOrAtTheEndOfTheData) {
    struct Case {
        const char* what;
        Bytes stream;
        uint8_t u8;
    };
    // An empty stream or a missing terminator still loads; u8 stays at its default of 1 unless the
    // complete field 1 sets it to 9.
    const Case cases[] = {
        {"single 0 byte", Bytes().U8(0), 1},
        {"no byte at all", Bytes(), 1},
        {"complete field, no terminator", Bytes().U8(1).U8(9), 9},
        {"bytes after the terminator are not read", Bytes().U8(0).U8(1).U8(9), 1},
    };
    for (const Case& c : cases) {
        SerialJournal journal;
        SerialRecord record(&journal);
        EXPECT_TRUE(Load(c.stream, record)) << c.what;
        EXPECT_EQ(record.u8, c.u8) << c.what;
        EXPECT_EQ(record.text, "default") << c.what;
        EXPECT_FALSE(record.child) << c.what;
        EXPECT_EQ(journal, (SerialJournal{"record begin", "record end"})) << c.what;
    }
}

TEST(SerializationTest, BrokenStreamsFailWithoutEndLoad) {
    struct Case {
        const char* what;
        Bytes stream;
    };
    // Each case fails somewhere inside a field; even a zero-length string counts as broken.
    const Case cases[] = {
        {"unregistered id after valid fields", Bytes().U8(1).U8(5).U8(8).Str("x").U8(99).U8(0)},
        {"zero-length string", Bytes().U8(8).U8(0)},
        {"zero-length owned string", Bytes().U8(21).U8(0)},
        {"cut-off u8", Bytes().U8(1)},
        {"cut-off s16", Bytes().U8(3).U8(1)},
        {"cut-off u32", Bytes().U8(6).U8(1).U8(2).U8(3)},
        {"cut-off f32", Bytes().U8(7).U16(0)},
        {"cut-off string", Bytes().U8(8).U8(5).U8('a')},
        {"cut-off array count", Bytes().U8(10).U8(1)},
        {"cut-off array element", Bytes().U8(10).U16(2).U16(1).U8(0)},
        {"cut-off owned array", Bytes().U8(24).U32(2).U32(1)},
        {"cut-off list count", Bytes().U8(13).U8(1)},
        {"list element with an unknown id", Bytes().U8(12).U8(1).U8(99)},
        {"embedded object with an unknown id", Bytes().U8(15).U8(99)},
        {"owned object cut off", Bytes().U8(16).U8(2).U8(3)},
    };
    for (const Case& c : cases) {
        SerialJournal journal;
        SerialRecord record(&journal);
        EXPECT_FALSE(Load(c.stream, record)) << c.what;
        // After a failure the root's EndLoad must not run, whatever was read before it.
        EXPECT_FALSE(Ended(journal)) << c.what;
    }
}

TEST(SerializationTest, AFailedLoadKeepsWhatWasReadAndDropsWhatItCreated) {
    SerialRecord record;
    record.ownedHalves = std::make_unique<std::vector<uint16_t>>(1, 9);
    Bytes stream;
    // These three fields load: u8 becomes 42, ownedBytes is created holding {5}, and ownedText
    // holds "made".
    stream.U8(1).U8(42).U8(22).U8(1).U8(5).U8(21).Str("made");  // read fine
    // The count says one two-byte element, but only the single byte 99 follows, so this element
    // read fails and the trailing 99 is never a field id.
    stream.U8(23).U16(1);                                          // existing array, cut off
    stream.U8(99);
    EXPECT_FALSE(Load(stream, record));
    EXPECT_EQ(record.u8, 42);
    ASSERT_TRUE(record.ownedText);
    ASSERT_TRUE(record.ownedHalves);  // not made by the failed read: stays, emptied
    EXPECT_TRUE(record.ownedHalves->empty());

    // Owned members made by the read that failed are destroyed again.
    for (const Bytes& broken : {Bytes().U8(21).U8(0), Bytes().U8(21).U8(4).U8('a'), Bytes().U8(22).U8(2).U8(1),
                                Bytes().U8(23).U8(7), Bytes().U8(24).U32(1).U16(0)}) {
        // The broken streams are a zero-length owned string, a four-byte string with one byte, an
        // owned Array8 with one of two elements, a two-byte count cut to one byte, and a four-byte
        // element cut to two.
        SerialRecord fresh;
        EXPECT_FALSE(Load(broken, fresh));
        EXPECT_FALSE(fresh.ownedText);
        EXPECT_FALSE(fresh.ownedBytes);
        EXPECT_FALSE(fresh.ownedHalves);
        EXPECT_FALSE(fresh.ownedWords);
    }

    // A nested object that fails is destroyed, not stored.
    SerialRecord parent;
    // The leaf made for id 16 reads field 1 (value 3), then meets unknown id 99, so the whole load
    // fails.
    EXPECT_FALSE(Load(Bytes().U8(16).U8(1).U8(3).U8(99), parent));
    EXPECT_FALSE(parent.child);
}

TEST(SerializationTest, HugeCountsWithFewBytesFailWithoutGiantReservations) {
    SerialRecord record;
    // The count is 0xFFFFFFFF, but only two floats and a stray byte follow; the elements are
    // appended as they arrive rather than reserved from the count, which the capacity check
    // confirms.
    EXPECT_FALSE(Load(Bytes().U8(11).U32(0xFFFFFFFF).F32(1.0f).F32(2.0f).U8(3), record));
    EXPECT_EQ(record.floats, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_LE(record.floats.capacity(), 2u);

    SerialRecord shorts;
    // A count of 65535 with a single element present must not reserve room for the full count.
    EXPECT_FALSE(Load(Bytes().U8(10).U16(0xFFFF).U16(7), shorts));
    EXPECT_LE(shorts.shorts.capacity(), 1u);

    // A list whose data ends before its count is complete as far as the data
    // goes: the load succeeds without making billions of empty elements.
    SerialRecord lists;
    // Each 0 byte closes one empty element; when the data runs out, the list stops at three
    // elements and the load still succeeds.
    EXPECT_TRUE(Load(Bytes().U8(14).U32(0xFFFFFFFF).U8(0).U8(0).U8(0), lists));
    EXPECT_EQ(lists.leaves.size(), 3u);
    SerialRecord shortList;
    // Count 3: the first element is empty and the second reads value 7 before the data ends, so no
    // third element is created.
    EXPECT_TRUE(Load(Bytes().U8(12).U8(3).U8(0).U8(1).U8(7), shortList));  // the second element ends with the data
    EXPECT_EQ(shortList.leaves.size(), 2u);

    SerialRecord owned;
    // 0x40000000 four-byte elements would need 4 GiB; only one element is present, so the read
    // fails and no owned vector is left behind.
    EXPECT_FALSE(Load(Bytes().U8(24).U32(0x40000000).U32(1), owned));
    EXPECT_FALSE(owned.ownedWords);
}

TEST(SerializationTest, ConvertersGetTheWidenedValueAndTheirResultIsStored) {
    struct Case {
        int32_t type;
        Bytes value;
        float expected;
    };
    // Ids 31 to 37 are 30 plus the type code, so one member is read as each of the seven numeric
    // types. The value is widened to float before the converter sees it: 0xFF is 255 as U8 but -1
    // as S8. 0xFFFFFFFF as U32 rounds to 2^32 in a float, as does the expected literal.
    const Case cases[] = {
        {1, Bytes().U8(0xFF), 255.0f},
        {2, Bytes().U8(0xFF), -1.0f},
        {3, Bytes().U16(0xFFFF), -1.0f},
        {4, Bytes().U16(0xFFFF), 65535.0f},
        {5, Bytes().U32(0xFFFFFFFF), -1.0f},
        {6, Bytes().U32(0xFFFFFFFF), 4294967295.0f},
        {7, Bytes().F32(0.1f), 0.1f},
        {7, Bytes().F32(-1e30f), -1e30f},
    };
    for (const Case& c : cases) {
        SerialRecord record;
        Bytes stream;
        stream.U8(static_cast<uint8_t>(30 + c.type));
        stream.data += c.value.data;
        ASSERT_TRUE(Load(stream, record)) << c.type;
        ASSERT_EQ(record.converterInputs.size(), 1u) << c.type;
        EXPECT_EQ(record.converterInputs[0], c.expected) << c.type;
        // The stored member is the converter's result, twice its input.
        EXPECT_EQ(record.converted, c.expected * 2.0f) << c.type;
    }
}

TEST(SerializationTest, ListsMakeEachElementThenReadItThenHandItOver) {
    SerialJournal journal;
    SerialRecord record(&journal);
    Bytes stream;
    // A count of 0 makes no element and calls no list hook.
    stream.U8(12).U8(0);                                        // empty: no hooks at all
    // Two elements, each field 1 with its value, closed by 0.
    stream.U8(12).U8(2).U8(1).U8(1).U8(0).U8(1).U8(2).U8(0);    // 1-byte count
    stream.U8(13).U16(1).U8(1).U8(3).U8(0);                     // 2-byte count
    // The data ends inside the last element, which the list still accepts as complete.
    stream.U8(14).U32(1).U8(1).U8(4);                           // 4-byte count, last element unterminated
    ASSERT_TRUE(Load(stream, record));
    ASSERT_EQ(record.leaves.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(record.leaves[i]->value, i + 1);
    // For each element the order is: created hook, then the element's own begin and end, then the
    // loaded hook.
    EXPECT_EQ(journal, (SerialJournal{"record begin", "created 12", "leaf begin", "leaf end 1", "loaded 12",
                                      "created 12", "leaf begin", "leaf end 2", "loaded 12", "created 13",
                                      "leaf begin", "leaf end 3", "loaded 13", "created 14", "leaf begin",
                                      "leaf end 4", "loaded 14", "record end"}));
}

TEST(SerializationTest, NestedObjectsAreReadBetweenTheChildHooks) {
    SerialJournal journal;
    SerialRecord record(&journal);
    Bytes stream;
    // Id 15 is the embedded `inner` leaf: field 1 = 7, closed by 0.
    stream.U8(15).U8(1).U8(7).U8(0);
    // Id 16 makes an owned leaf through the factory: value 8, label "kid".
    stream.U8(16).U8(1).U8(8).U8(2).Str("kid").U8(0);
    stream.U8(0);
    ASSERT_TRUE(Load(stream, record));
    EXPECT_EQ(record.inner.value, 7);
    ASSERT_TRUE(record.child);
    EXPECT_EQ(record.child->value, 8);
    EXPECT_EQ(record.child->label, "kid");
    // Embedded and owned objects get the before/after hooks, not the list hooks created/loaded.
    EXPECT_EQ(journal, (SerialJournal{"record begin", "before 15", "leaf begin", "leaf end 7", "after 15",
                                      "before 16", "leaf begin", "leaf end 8", "after 16", "record end"}));

    // A second owned object replaces the first.
    ASSERT_TRUE(Load(Bytes().U8(16).U8(1).U8(9).U8(0), record));
    // Loading the same record again puts the new leaf in `child`, replacing the old one.
    EXPECT_EQ(record.child->value, 9);
}

TEST(SerializationTest, CustomLoadContinuesEndsOrFails) {
    struct Case {
        int32_t result;
        bool loads;
        uint8_t value;
        SerialJournal journal;
    };
    // CustomLoad result 0 goes on to read the fields (value 5). Result 1 ends the load
    // successfully before any field, so value stays 0 yet EndLoad runs. Result 2 fails, and
    // EndLoad is skipped.
    const Case cases[] = {
        {0, true, 5, {"leaf begin", "leaf end 5"}},
        {1, true, 0, {"leaf begin", "leaf end 0"}},
        {2, false, 0, {"leaf begin"}},
    };
    for (const Case& c : cases) {
        SerialJournal journal;
        SerialLeaf leaf(&journal);
        leaf.customResult = c.result;
        EXPECT_EQ(Load(Bytes().U8(1).U8(5).U8(0), leaf), c.loads) << c.result;
        EXPECT_EQ(leaf.value, c.value) << c.result;
        EXPECT_EQ(journal, c.journal) << c.result;
    }
}

TEST(SerializationTest, NestingDeeperThanTheLimitFails) {
    // Each record -> owned leaf -> nested record pair adds two levels.
    auto nested = [](int pairs) {
        Bytes stream;
        // Id 16 in a record makes a leaf, and id 3 in that leaf makes a nested record. Nothing is
        // terminated: the data just ends at the deepest level.
        for (int i = 0; i < pairs; ++i) stream.U8(16).U8(3);
        return stream;
    };
    SerialRecord shallow;
    // One pair below half the limit stays within it, while one pair above exceeds it.
    EXPECT_TRUE(Load(nested(vk_BinaryDocument::maxDepth / 2 - 1), shallow));
    SerialRecord deep;
    EXPECT_FALSE(Load(nested(vk_BinaryDocument::maxDepth / 2 + 1), deep));
    SerialRecord hostile;
    // A stream only 200000 bytes long must still be refused by the depth check, not followed all
    // the way down.
    EXPECT_FALSE(Load(nested(100000), hostile));
}

TEST(SerializationTest, DescriptorsThatCannotBeReadFailTheLoad) {
    struct Case {
        const char* what;
        vk_FieldDescriptor field;
        Bytes value;
    };
    // A bare descriptor with no converter or factories, for a class whose table is set by hand.
    auto make = [](int32_t type, vk_FieldMember member, int32_t elementType = 0) {
        vk_FieldDescriptor field;
        field.type = type;
        field.member = std::move(member);
        field.elementType = elementType;
        return field;
    };
    const vk_FieldMember half = vk_FieldMember::Of(&SerialLoose::half);
    const vk_FieldMember halves = vk_FieldMember::Of(&SerialLoose::halves);
    const vk_FieldMember child = vk_FieldMember::Of(&SerialLoose::child);
    std::vector<Case> cases;
    // Type codes that none of the loader's field kinds accept.
    for (int32_t type : {0, -1, 17, 18, 19, 20, 25, 255}) {
        cases.push_back({"invalid type code", make(type, half), Bytes().U16(1)});
    }
    cases.push_back({"member of another type", make(vk_FieldType::U8, half), Bytes().U8(1)});
    cases.push_back({"member of another class", make(vk_FieldType::U8, vk_FieldMember::Of(&SerialLeaf::value)),
                     Bytes().U8(1)});
    cases.push_back({"no member", make(vk_FieldType::U16, {}), Bytes().U16(1)});
    // A converter produces a float, so it cannot feed a uint16_t member.
    cases.push_back({"converter into a non-float", make(vk_FieldType::U16, half), Bytes().U16(1)});
    cases.back().field.converter = [](vk_DataSerializationObject&, float value) { return value; };
    // Array element types must be one of the plain codes 1 to 7.
    for (int32_t elementType : {0, 8, -3}) {
        cases.push_back({"array element type outside 1 to 7", make(vk_FieldType::Array8, halves, elementType),
                         Bytes().U8(0)});
    }
    // Element type 1 (U8) against a vector of uint16_t.
    cases.push_back({"array element type not the vector's", make(vk_FieldType::Array8, halves, 1), Bytes().U8(0)});
    cases.push_back({"owned object without factory", make(vk_FieldType::OwnedObject, child), Bytes().U8(0)});
    cases.push_back({"owned object factory gives null", make(vk_FieldType::OwnedObject, child), Bytes().U8(0)});
    cases.back().field.factory = [](vk_BinaryDocument&, vk_DataSerializationObject&) { return nullptr; };
    // The factory makes a `SerialRecord` for a member that holds a `SerialLeaf`.
    cases.push_back({"owned object of another class", make(vk_FieldType::OwnedObject, child), Bytes().U8(0)});
    cases.back().field.factory = [](vk_BinaryDocument&, vk_DataSerializationObject&) {
        return std::make_unique<SerialRecord>();
    };
    cases.push_back({"list element without factory", make(vk_FieldType::List8, {}), Bytes().U8(1).U8(0)});
    cases.push_back({"list element factory gives null", make(vk_FieldType::List8, {}), Bytes().U8(1).U8(0)});
    cases.back().field.elementFactory = [](vk_DataSerializationObject&) { return nullptr; };
    cases.push_back({"embedded object that is not one", make(vk_FieldType::Object, half), Bytes().U8(0)});

    for (Case& c : cases) {
        SerialLoose loose;
        // Every case sits at id 3, and its stream is id 3 followed by the value bytes.
        loose.table[3] = c.field;
        Bytes stream;
        stream.U8(3);
        stream.data += c.value.data;
        EXPECT_FALSE(Load(stream, loose)) << c.what << " " << c.field.type;
        EXPECT_FALSE(loose.ended) << c.what;
        // A refused descriptor must not write its member or create a child before failing.
        EXPECT_EQ(loose.half, 0) << c.what;
        EXPECT_FALSE(loose.child) << c.what;
    }

    // The same kinds of descriptor load when they are complete, and an empty
    // list never needs its factory.
    SerialLoose loose;
    loose.table[1] = make(vk_FieldType::U16, half);
    loose.table[2] = make(vk_FieldType::Array8, halves, vk_FieldType::U16);
    loose.table[3] = make(vk_FieldType::OwnedObject, child);
    loose.table[3].factory = [](vk_BinaryDocument&, vk_DataSerializationObject&) {
        return std::make_unique<SerialLeaf>();
    };
    loose.table[4] = make(vk_FieldType::List8, {});
    // Id 1 reads 513 into half. Id 2 (Array8 with elementType U16) has a one-byte count of 1 and
    // the two-byte element 7. Id 3 builds a leaf with value 6, closed by 0. Id 4 is a list with
    // count 0 and no elementFactory.
    ASSERT_TRUE(Load(Bytes().U8(1).U16(513).U8(2).U8(1).U16(7).U8(3).U8(1).U8(6).U8(0).U8(4).U8(0), loose));
    EXPECT_EQ(loose.half, 513);
    EXPECT_EQ(loose.halves, (std::vector<uint16_t>{7}));
    ASSERT_TRUE(loose.child);
    EXPECT_EQ(loose.child->value, 6);
    EXPECT_TRUE(loose.ended);
}

// Registration rules: only fitting types are stored, and a later
// registration of an id replaces the earlier one.
class Registrations : public vk_DataSerializationObjectImpl<Registrations> {
public:
    // Ids 1 to 4 are refused because the types do not fit a uint8_t. Id 5 is registered twice, and
    // the second registration replaces the first. Id 6 converts into String and id 7 puts an owned
    // array type on a plain vector, so both are refused too.
    Registrations() {
        if (!ClassTableEmpty()) return;
        RegisterField(1, vk_FieldType::Array8, &Registrations::small);  // not a plain type
        RegisterField(2, vk_FieldType::List16, &Registrations::small);
        RegisterField(3, vk_FieldType::OwnedObject, &Registrations::small);
        RegisterField(4, vk_FieldType::U16, &Registrations::small);  // member too small for it
        RegisterField(5, vk_FieldType::U8, &Registrations::small);
        RegisterField(5, vk_FieldType::U16, &Registrations::half);
        RegisterConvertedField(6, vk_FieldType::String, &Registrations::number,
                               [](Registrations&, float value) { return value; });
        RegisterArrayField(7, vk_FieldType::OwnedArray8, &Registrations::halves);
    }
    uint8_t small = 0;
    uint16_t half = 0;
    float number = 0.0f;
    std::vector<uint16_t> halves;
};

TEST(SerializationTest, RegistrationStoresOnlyFittingTypesAndLaterWins) {
    Registrations first;
    Registrations second;
    const vk_FieldTable& table = Registrations::GetClassTable();
    // Only id 5 survives, now as the U16 field on `half`.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->first, 5);
    EXPECT_EQ(table.begin()->second.type, vk_FieldType::U16);

    const vk_FieldTable* shared = nullptr;
    // The object hands out the address of the class table itself, not a copy.
    second.GetSharedTable(shared, 0);
    EXPECT_EQ(shared, &table);
    EXPECT_TRUE(second.UsesSharedTable());
    EXPECT_TRUE(Load(Bytes().U8(5).U16(700), second));
    EXPECT_EQ(second.half, 700);
    // Id 5 now feeds `half`, so `small` is untouched.
    EXPECT_EQ(second.small, 0);
}

TEST(SerializationTest, TheTypeStringNeedsAHeaderAndAPresenceByte) {
    struct Case {
        std::string bytes;
        bool readable;
        uint8_t header;
    };
    // Byte 0 is the header and byte 1 the presence byte, then a length-prefixed type. A header or
    // presence byte of 0, a zero length, a length past the data, or missing bytes all make the
    // type string unreadable.
    const Case cases[] = {
        {std::string("\x02\x01\x03rnd", 6), true, 2},
        {std::string("\x00\x01\x03rnd", 6), false, 0},
        {std::string("\x01\x00\x03rnd", 6), false, 1},
        {std::string("\x01\x01\x00", 3), false, 1},
        {std::string("\x01\x01\x05rnd", 6), false, 1},
        {std::string("\x01", 1), false, 1},
        {std::string(), false, 0},
    };
    for (const Case& c : cases) {
        vk_BinaryReader reader;
        reader.Assign(c.bytes);
        vk_BinaryDocument document(reader);
        std::string type;
        // The header is the first byte, or 0 when the data is empty.
        EXPECT_EQ(document.GetHeader(), c.header) << c.bytes.size();
        EXPECT_EQ(document.ReadTypeString(type), c.readable) << c.bytes.size();
        if (c.readable) {
            EXPECT_EQ(type, "rnd");
        }
    }
}

TEST(SerializationTest, ADocumentReadsHeaderTypeAndRootStream) {
    auto reader = std::make_unique<vk_BinaryReader>();
    // Header 7, presence 1, the type "complex", then the root stream: field 1 = 42, field 8 =
    // "ok", terminator.
    reader->Assign(Bytes().U8(7).U8(1).Str("complex").U8(1).U8(42).U8(8).Str("ok").U8(0).data);
    vk_BinaryDocument document(std::move(reader));
    EXPECT_FALSE(document.IsBorrowed());
    std::string type;
    ASSERT_TRUE(document.ReadTypeString(type));
    EXPECT_EQ(type, "complex");
    SerialRecord record;
    // Deserialize goes on from where ReadTypeString stopped, at the root fields.
    ASSERT_TRUE(document.Deserialize(record));
    EXPECT_EQ(record.u8, 42);
    EXPECT_EQ(record.text, "ok");
    // The terminator has been consumed, so no bytes are left.
    EXPECT_EQ(document.GetReader().Remaining(), 0);
}

}  // namespace

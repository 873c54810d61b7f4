#pragma once
// A small family of serialisable classes that between them use every field
// type, record the load hooks in a shared journal, and nest into each other
// (a record holds leaves, a leaf may own a record). Shared by the unit tests
// and the fuzz target.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/Serialization.h"

using SerialJournal = std::vector<std::string>;

class SerialRecord;

class SerialLeaf : public vk_DataSerializationObjectImpl<SerialLeaf> {
public:
    explicit SerialLeaf(SerialJournal* journal = nullptr);

    void BeginLoad() override { Note("leaf begin"); }
    void EndLoad() override { Note("leaf end " + std::to_string(value)); }
    int32_t CustomLoad(vk_BinaryDocument& document) override;

    SerialJournal* journal = nullptr;
    int32_t customResult = 0;      // what CustomLoad answers
    bool customReadsByte = false;  // CustomLoad answers the next byte of the stream modulo 3 instead

    uint8_t value = 0;                     // id 1, type 1
    std::string label = "none";            // id 2, type 8
    std::unique_ptr<SerialRecord> nested;  // id 3, type 16

private:
    void Note(const std::string& line) {
        if (journal) journal->push_back(line);
    }
};

class SerialRecord : public vk_DataSerializationObjectImpl<SerialRecord> {
public:
    explicit SerialRecord(SerialJournal* journal = nullptr, bool customLeaves = false);

    void BeginLoad() override { Note("record begin"); }
    void EndLoad() override { Note("record end"); }
    void BeforeChildLoad(uint8_t id, vk_DataSerializationObject&) override { Note("before " + std::to_string(id)); }
    void AfterChildLoad(uint8_t id, vk_DataSerializationObject&) override { Note("after " + std::to_string(id)); }
    void ElementCreated(uint8_t id, vk_DataSerializationObject&) override { Note("created " + std::to_string(id)); }
    void ElementLoaded(uint8_t id, vk_DataSerializationObject&) override { Note("loaded " + std::to_string(id)); }

    // A leaf made by this record: same journal, same custom behaviour.
    std::unique_ptr<SerialLeaf> MakeLeaf() const;

    SerialJournal* journal = nullptr;
    bool customLeaves = false;

    uint8_t u8 = 1;                                        // ids 1 to 7: types 1 to 7
    int8_t s8 = 2;
    int16_t s16 = 3;
    uint16_t u16 = 4;
    int32_t s32 = 5;
    uint32_t u32 = 6;
    float f32 = 7.0f;
    std::string text = "default";                          // id 8
    std::vector<uint8_t> bytes;                            // id 9
    std::vector<int16_t> shorts;                           // id 10
    std::vector<float> floats;                             // id 11
    std::vector<uint32_t> words;                           // id 25, type 9
    std::vector<std::unique_ptr<SerialLeaf>> leaves;       // ids 12, 13, 14
    SerialLeaf inner;                                      // id 15
    std::unique_ptr<SerialLeaf> child;                     // id 16
    std::unique_ptr<std::string> ownedText;                // id 21
    std::unique_ptr<std::vector<int8_t>> ownedBytes;       // id 22
    std::unique_ptr<std::vector<uint16_t>> ownedHalves;    // id 23
    std::unique_ptr<std::vector<int32_t>> ownedWords;      // id 24
    float converted = -100.0f;                             // ids 31 to 37: types 1 to 7 through the converter
    std::vector<float> converterInputs;                    // every value the converter was given

private:
    void Note(const std::string& line) {
        if (journal) journal->push_back(line);
    }
};

// A class without a shared table: its table is whatever the test puts in
// `table`, so descriptors the registration helpers refuse (invalid types,
// missing factories, mismatched members) can be tried.
class SerialLoose : public vk_DataSerializationObject {
public:
    void FillTable(vk_FieldTable& out, int32_t flag) const override {
        if (flag == 0) out = table;
    }
    void EndLoad() override { ended = true; }

    vk_FieldTable table;
    bool ended = false;
    uint8_t small = 0;
    uint16_t half = 0;
    float number = 0.0f;
    std::vector<uint16_t> halves;
    std::unique_ptr<SerialLeaf> child;
};

inline SerialLeaf::SerialLeaf(SerialJournal* journalIn) : journal(journalIn) {
    if (ClassTableEmpty()) {
        RegisterField(1, vk_FieldType::U8, &SerialLeaf::value);
        RegisterField(2, vk_FieldType::String, &SerialLeaf::label);
        RegisterObjectField(3, &SerialLeaf::nested, [](vk_BinaryDocument&, SerialLeaf& owner) {
            return std::make_unique<SerialRecord>(owner.journal, owner.customReadsByte);
        });
    }
}

inline int32_t SerialLeaf::CustomLoad(vk_BinaryDocument& document) {
    if (!customReadsByte) return customResult;
    uint8_t answer = 0;
    if (!document.GetReader().ReadU8(answer)) return 0;
    return answer % 3;
}

inline SerialRecord::SerialRecord(SerialJournal* journalIn, bool customLeavesIn)
    : journal(journalIn), customLeaves(customLeavesIn), inner(journalIn) {
    inner.customReadsByte = customLeaves;
    if (!ClassTableEmpty()) return;
    RegisterField(1, vk_FieldType::U8, &SerialRecord::u8);
    RegisterField(2, vk_FieldType::S8, &SerialRecord::s8);
    RegisterField(3, vk_FieldType::S16, &SerialRecord::s16);
    RegisterField(4, vk_FieldType::U16, &SerialRecord::u16);
    RegisterField(5, vk_FieldType::S32, &SerialRecord::s32);
    RegisterField(6, vk_FieldType::U32, &SerialRecord::u32);
    RegisterField(7, vk_FieldType::F32, &SerialRecord::f32);
    RegisterField(8, vk_FieldType::String, &SerialRecord::text);
    RegisterArrayField(9, vk_FieldType::Array8, &SerialRecord::bytes);
    RegisterArrayField(10, vk_FieldType::Array16, &SerialRecord::shorts);
    RegisterArrayField(11, vk_FieldType::Array32, &SerialRecord::floats);
    RegisterArrayField(25, vk_FieldType::Array8, &SerialRecord::words);
    for (int32_t type : {vk_FieldType::List8, vk_FieldType::List16, vk_FieldType::List32}) {
        RegisterListField(static_cast<uint8_t>(type), type, [](SerialRecord& owner) -> vk_DataSerializationObject* {
            return owner.leaves.emplace_back(owner.MakeLeaf()).get();
        });
    }
    RegisterField(15, vk_FieldType::Object, &SerialRecord::inner);
    RegisterObjectField(16, &SerialRecord::child,
                        [](vk_BinaryDocument&, SerialRecord& owner) { return owner.MakeLeaf(); });
    RegisterStringField(21, &SerialRecord::ownedText);
    RegisterArrayField(22, vk_FieldType::OwnedArray8, &SerialRecord::ownedBytes);
    RegisterArrayField(23, vk_FieldType::OwnedArray16, &SerialRecord::ownedHalves);
    RegisterArrayField(24, vk_FieldType::OwnedArray32, &SerialRecord::ownedWords);
    for (int32_t type = vk_FieldType::U8; type <= vk_FieldType::F32; ++type) {
        RegisterConvertedField(static_cast<uint8_t>(30 + type), type, &SerialRecord::converted,
                               [](SerialRecord& owner, float input) {
                                   owner.converterInputs.push_back(input);
                                   return input * 2.0f;
                               });
    }
}

inline std::unique_ptr<SerialLeaf> SerialRecord::MakeLeaf() const {
    auto leaf = std::make_unique<SerialLeaf>(journal);
    leaf->customReadsByte = customLeaves;
    return leaf;
}

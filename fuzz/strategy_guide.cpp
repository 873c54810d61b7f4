// Strategy guide files over arbitrary bytes: reading never fails hard, and
// whatever it answers has the shape the guide's scripts walk.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/StrategyGuide.h"
#include "FuzzSupport.h"

namespace {

// The kind of the value at `key`, or abort.
const vk_Data& Expect(const vk_DataTable& table, const char* key, vk_DataType type) {
    // Find gives null for a missing key; a missing key and a value of another type both abort, so
    // callers may use AsTable or AsArray on the result unchecked.
    const vk_Data* value = table.Find(key);
    if (!value || value->GetType() != type) std::abort();
    return *value;
}

// Every element of `array` is a table.
template <typename Check>
void EachTable(const vk_Data& array, Check check) {
    // AsArray is safe here because Expect already checked the type; a null item or one that is not
    // a table aborts before check runs.
    for (const auto& item : array.AsArray()->items) {
        if (!item || !item->AsTable()) std::abort();
        check(*item->AsTable());
    }
}

void CheckGuide(const vk_DataTable& guide) {
    // The guide must hold exactly two keys, "toc" and "chapters"; any extra or missing key aborts.
    if (guide.Count() != 2) std::abort();
    const vk_DataTable& toc = *Expect(guide, "toc", vk_DataType::Table).AsTable();
    // The toc's header and chapter list are optional, but when present they must have the right
    // type, and every chapter title must be a non-null string.
    if (toc.HasKey("header")) Expect(toc, "header", vk_DataType::String);
    if (toc.HasKey("chapters"))
        for (const auto& title : Expect(toc, "chapters", vk_DataType::Array).AsArray()->items)
            if (!title || title->GetType() != vk_DataType::String) std::abort();
    // Chapters must hold a pages array, pages an images array, and each image an Int position and
    // a String src; headers and page text are optional.
    EachTable(Expect(guide, "chapters", vk_DataType::Array), [](const vk_DataTable& chapter) {
        if (chapter.HasKey("header")) Expect(chapter, "header", vk_DataType::String);
        EachTable(Expect(chapter, "pages", vk_DataType::Array), [](const vk_DataTable& page) {
            if (page.HasKey("text")) Expect(page, "text", vk_DataType::String);
            EachTable(Expect(page, "images", vk_DataType::Array), [](const vk_DataTable& image) {
                Expect(image, "position", vk_DataType::Int);
                Expect(image, "src", vk_DataType::String);
            });
        });
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    // Input that does not parse is simply skipped; only a guide that parses must have this shape.
    if (const auto guide = vg_ParseStrategyGuide(xml, "assets/fuzz/guide.xml")) CheckGuide(*guide);
    return 0;
}

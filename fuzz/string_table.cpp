// String tables over arbitrary bytes: merging must never crash or hang, and
// lookups on whatever keys arrived, with and without parameters, must give
// either a finished text or the key back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/StringStore.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vk_StringStore store;
    store.LoadTableFromText("fuzz", std::string_view(reinterpret_cast<const char*>(data), size));

    int looked = 0;
    for (const auto& [key, text] : store.GetTexts()) {
        if (++looked > 16) break;
        const std::string plain = store.GetText(key);
        // With no percent sign there is nothing to substitute.
        if (text.find('%') == std::string::npos && plain != text) std::abort();
        store.GetText(key, "1", "%%", "%" + key + "%", "%", "%missing%");
    }
    if (store.GetText("") != "") std::abort();
    for (const char* key : {"window_title", "title", "a", "1", "%"})
        store.GetText(key, "first", "%title%", "%%", "", "5");
    return 0;
}

// JSON reader over arbitrary bytes. A document that reads must also write in
// both layouts, the written text must read back, and after that first round
// (whole floats come back as integers) writing is a fixed point.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/JsonParser.h"
#include "foundation/JsonWriter.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    auto value = vk_JsonParser().Parse(begin, begin + size);
    if (!value) return 0;
    for (bool compact : {false, true}) {
        auto once = vk_JsonParser().Parse(vk_JsonWriter().Write(*value, compact));
        if (!once) std::abort();
        const std::string text = vk_JsonWriter().Write(*once, compact);
        auto twice = vk_JsonParser().Parse(text);
        if (!twice || vk_JsonWriter().Write(*twice, compact) != text) std::abort();
    }
    return 0;
}

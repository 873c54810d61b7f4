#pragma once
// Attributes of the engine's XML resource files, read with the C library's
// decimal conversions as the tools that wrote them expect. A missing
// attribute gives the fallback; text that is not a number gives what the
// conversion makes of it (0 for none).

#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

#include "foundation/Data.h"

inline float vk_XmlFloat(const tinyxml2::XMLElement& element, const char* attribute, float fallback = 0.0f) {
    const char* text = element.Attribute(attribute);
    return text ? vk_NarrowToFloat(std::strtod(text, nullptr)) : fallback;
}

inline int32_t vk_XmlInt(const tinyxml2::XMLElement& element, const char* attribute, int32_t fallback = 0) {
    const char* text = element.Attribute(attribute);
    return text ? vk_Atoi(text) : fallback;
}

inline bool vk_XmlNamed(const tinyxml2::XMLElement& element, const char* elementName) {
    return std::strcmp(element.Name(), elementName) == 0;
}

#pragma once
// UTF-8 text to and from the UTF-16 the Windows calls take (Windows builds only).

#include <string>

std::wstring vk_WideText(const std::string& text);
std::string vk_Utf8Text(const wchar_t* wide);

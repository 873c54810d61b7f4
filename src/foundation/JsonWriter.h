#pragma once
// JSON text from a vk_Data tree, in an indented layout (tabs, arrays kept on
// one line while they fit a 74-character margin) or a compact one.

#include <string>
#include <vector>

#include "foundation/Data.h"

class vk_JsonWriter {
public:
    std::string Write(const vk_Data& value, bool compact);

private:
    void WriteValue(const vk_Data& value);
    void WriteTable(const vk_DataTable& table);
    void WriteArray(const vk_DataArray& array);
    bool IsMultiLineArray(const vk_DataArray& array);
    void PushValue(const std::string& text);
    void WriteIndent();
    void WriteWithIndent(const std::string& text);
    void Indent() { indentString += indentation; }
    void Unindent() { indentString.resize(indentString.size() - indentation.size()); }

    std::string document;
    std::vector<std::string> childValues;
    bool addChildValues = false;
    int rightMargin = 74;
    std::string indentString;
    std::string indentation = "\t";
    bool compact = false;
};

// The quoted form of a text: control bytes, quotes and backslashes escaped.
std::string JsonQuote(const std::string& text);

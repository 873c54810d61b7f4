/*
 * Turns a vk_Data tree into JSON text. Write resets the writer's state and descends through
 * WriteValue, which sends tables and arrays to their writers and renders scalars itself. The
 * indented layout tries to keep an array on one line. IsMultiLineArray renders the elements into
 * childValues to measure them, and WriteArray then reuses those strings instead of rendering them
 * again. While addChildValues is set, scalar and empty-container text goes to childValues rather
 * than to document. JsonQuote exposes the string-escaping routine on its own.
 */
#include "foundation/JsonWriter.h"

#include "foundation/FloatText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Built at compile time: true for bytes 0x00 to 0x1F, the double quote and the backslash. Every
// other byte, including those of UTF-8 sequences, is copied unchanged.
constexpr auto escapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

bool NeedsEscape(char c) { return escapeTable[static_cast<unsigned char>(c)]; }

// Copies each run of bytes that need no escape in one append, then handles the one byte that
// stopped the run.
void AppendQuoted(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* run = p;
        while (p != end && !NeedsEscape(*p)) ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) break;
        const char c = *p++;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte >= 0x01 && byte <= 0x1F) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
}

// Appends the text of a scalar. JSON has no infinities or NaN, and a document
// holding them could never be read back: such floats are written as null.
void AppendScalar(std::string& out, const vk_Data& value) {
    char buffer[64];
    switch (value.GetType()) {
        case vk_DataType::Bool: out += value.GetBool() ? "true" : "false"; break;
        case vk_DataType::Int: {
            auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<const vk_DataInt&>(value).value);
            out.append(buffer, result.ptr);
            break;
        }
        case vk_DataType::Long: {
            auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<const vk_DataLong&>(value).value);
            out.append(buffer, result.ptr);
            break;
        }
        case vk_DataType::Float: {
            const float number = static_cast<const vk_DataFloat&>(value).value;
            if (!std::isfinite(number)) {
                out += "null";
                break;
            }
            char text[32];
            out.append(text, vk_FormatFloat(text, number));
            break;
        }
        case vk_DataType::String: AppendQuoted(out, static_cast<const vk_DataString&>(value).value); break;
        case vk_DataType::ScriptFunction: AppendQuoted(out, value.GetString()); break;
        default: out += "null"; break;
    }
}

}  // namespace

// Two extra bytes leave room for the quotes, so text without escapes needs no reallocation.
std::string JsonQuote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendQuoted(out, text);
    return out;
}

// Every field is reset, so one writer can be reused. The document is moved out and cleared again
// on the next call.
std::string vk_JsonWriter::Write(const vk_Data& value, bool compactLayout) {
    document.clear();
    childValues.clear();
    addChildValues = false;
    indentString.clear();
    compact = compactLayout;
    WriteValue(value);
    return std::move(document);
}

void vk_JsonWriter::WriteValue(const vk_Data& value) {
    switch (value.GetType()) {
        case vk_DataType::Table: WriteTable(*value.AsTable()); break;
        case vk_DataType::Array: WriteArray(*value.AsArray()); break;
        default:
            // This is true only inside IsMultiLineArray's measuring pass. Then the text is kept
            // per element, in element order, instead of being appended.
            if (addChildValues) {
                std::string text;
                AppendScalar(text, value);
                childValues.push_back(std::move(text));
            } else {
                AppendScalar(document, value);
            }
            break;
    }
}

// Empty containers go through here, so they are measured like scalars inside a one-line array.
void vk_JsonWriter::PushValue(const std::string& text) {
    if (addChildValues)
        childValues.push_back(text);
    else
        document += text;
}

void vk_JsonWriter::WriteIndent() {
    document += '\n';
    document += indentString;
}

void vk_JsonWriter::WriteWithIndent(const std::string& text) {
    WriteIndent();
    document += text;
}

// In the indented layout, the opening brace starts a new line at the current indent, even after a
// "key : ". Members sit one level deeper, and the closing brace returns to the outer indent.
void vk_JsonWriter::WriteTable(const vk_DataTable& table) {
    if (table.Count() == 0) {
        PushValue("{}");
        return;
    }
    if (compact) {
        document += '{';
        bool first = true;
        for (const auto& [key, child] : table) {
            if (!first) document += ',';
            first = false;
            AppendQuoted(document, key);
            document += ':';
            WriteValue(*child);
        }
        document += '}';
        return;
    }
    WriteWithIndent("{");
    Indent();
    bool first = true;
    for (const auto& [key, child] : table) {
        if (!first) document += ',';
        first = false;
        WriteIndent();
        AppendQuoted(document, key);
        document += " : ";
        WriteValue(*child);
    }
    Unindent();
    WriteWithIndent("}");
}

void vk_JsonWriter::WriteArray(const vk_DataArray& array) {
    const uint32_t count = array.Count();
    if (count == 0) {
        PushValue("[]");
        return;
    }
    if (compact) {
        document += '[';
        for (uint32_t index = 0; index < count; ++index) {
            if (index > 0) document += ',';
            WriteValue(*array.At(index));
        }
        document += ']';
        return;
    }
    // When this returns false, childValues already holds every element's text, one string per
    // index.
    if (!IsMultiLineArray(array)) {
        document += "[ ";
        for (uint32_t index = 0; index < count; ++index) {
            if (index > 0) document += ", ";
            document += childValues[index];
        }
        document += " ]";
        return;
    }
    WriteWithIndent("[");
    Indent();
    // When filled, childValues holds only scalars and empty containers, so WriteValue is not
    // called and the vector is not cleared under this loop. When empty, each element is rendered
    // directly.
    const bool hasChildValues = !childValues.empty();
    for (uint32_t index = 0; index < count; ++index) {
        if (index > 0) document += ',';
        if (hasChildValues) {
            WriteWithIndent(childValues[index]);
        } else {
            WriteIndent();
            WriteValue(*array.At(index));
        }
    }
    Unindent();
    WriteWithIndent("]");
}

// Clears childValues first, so after any early return it is empty.
bool vk_JsonWriter::IsMultiLineArray(const vk_DataArray& array) {
    const uint32_t count = array.Count();
    childValues.clear();
    // Even one-character elements need 3 * count + 2 characters, so 25 elements (75) already reach
    // the margin of 74.
    if (static_cast<int64_t>(count) * 3 >= rightMargin) return true;
    for (uint32_t index = 0; index < count; ++index) {
        const vk_Data& child = *array.At(index);
        const vk_DataArray* childArray = child.AsArray();
        const vk_DataTable* childTable = child.AsTable();
        // A non-empty nested array or table always spreads over several lines.
        if ((childArray && childArray->Count() > 0) || (childTable && childTable->Count() > 0)) return true;
    }
    // Render the elements to measure the line: "[ " + ", " between + " ]".
    childValues.reserve(count);
    addChildValues = true;
    // This counts "[ " and " ]" plus ", " between elements. For 1, 22, 333 it gives 2 + 6 + 6 =
    // 14, the length of "[ 1, 22, 333 ]".
    int64_t lineLength = 2 + 2 * static_cast<int64_t>(count);
    for (uint32_t index = 0; index < count; ++index) {
        WriteValue(*array.At(index));
        lineLength += static_cast<int64_t>(childValues[index].size());
    }
    addChildValues = false;
    return lineLength >= rightMargin;
}

/*
 * Implements the conversions and container operations of the vk_Data value tree. It has scalar
 * getters that saturate, truncate or parse text, arrays and tables that copy deeply, and a table
 * kept sorted by key with typed getters. Containers own their children through unique_ptr and hand
 * back raw borrowed pointers from Push, Set, NewTable and NewArray. Such a pointer stays valid
 * until its entry is replaced or removed, or the container is destroyed. The scalar GetValue
 * overloads go through FindScalar, which logs one line when a key holds a non-scalar. The
 * script-function overload turns strings into functions through the script host when GetScriptHost
 * returns one.
 */
#include "foundation/Data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "foundation/Log.h"
#include "foundation/FloatText.h"
#include "foundation/ScriptHostInterface.h"

// Indexes the names by the numeric tag of vk_DataType, so the array's order must follow the enum's
// values; a tag such as -1 or 9 gives "unknown".
const char* GetTypeName(int32_t type) {
    static const char* const names[] = {"Data_Null", "Data_ScriptFunction", "Data_Int",
                                        "Data_Long", "Data_Float",          "Data_Bool",
                                        "Data_String", "Data_Array",        "Data_Table"};
    if (type < 0 || type >= static_cast<int32_t>(std::size(names))) return "unknown";
    return names[type];
}

// strtol skips leading whitespace and stops at the first non-digit, so "12abc" gives 12 and "abc"
// gives 0.
int32_t vk_Atoi(const std::string& text) {
    // glibc's atoi is (int)strtol(text, NULL, 10); the narrowing is modular.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

float vk_NarrowToFloat(double value) {
    // Halfway between FLT_MAX and the next power of two: at and beyond it IEEE
    // rounding gives infinity, below it FLT_MAX.
    constexpr double overflow = 0x1.ffffffp127;
    // NaN fails both comparisons and reaches the plain cast, which keeps it NaN.
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

namespace {

// Truncation toward zero that stays defined for NaN and out-of-range values:
// NaN gives 0, values beyond the range give its nearest end.
template <typename Int>
Int TruncateFloat(float value) {
    if (std::isnan(value)) return 0;
    // For int32_t the limit is 2^31, a power of two a float holds exactly, so 3e9f saturates to
    // 2147483647 and -3e9f to INT32_MIN.
    constexpr float limit = -static_cast<float>(std::numeric_limits<Int>::min());  // 2^(bits-1)
    if (value >= limit) return std::numeric_limits<Int>::max();
    if (value <= -limit) return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

}  // namespace

// ---- scalars ----------------------------------------------------------------

std::string vk_DataInt::GetString() const { return std::to_string(value); }

// Saturates instead of wrapping: 5000000000 gives 2147483647 and -5000000000 gives -2147483648.
int32_t vk_DataLong::GetInt() const {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string vk_DataLong::GetString() const { return std::to_string(value); }

int32_t vk_DataFloat::GetInt() const { return TruncateFloat<int32_t>(value); }

int64_t vk_DataFloat::GetLong() const { return TruncateFloat<int64_t>(value); }

// vk_FormatFloat writes unterminated text and returns its length, so the string is built from the
// buffer and that length.
std::string vk_DataFloat::GetString() const {
    char buffer[32];
    return std::string(buffer, vk_FormatFloat(buffer, value));
}


// Reads leading digits only: "3.7" gives 3 and "abc" gives 0; GetLong and GetBool of a string
// build on this result.
int32_t vk_DataString::GetInt() const { return vk_Atoi(value); }

// strtod, which atof is defined as: every target's C99 reading, "inf" and "nan" included.
float vk_DataString::GetFloat() const { return vk_NarrowToFloat(std::strtod(value.c_str(), nullptr)); }

// ---- array ------------------------------------------------------------------

vk_DataArray::vk_DataArray(const vk_DataArray& other) : vk_Data(other) {
    // Each child is cloned so the copy owns independent values; reserving first avoids regrowth
    // while pushing.
    items.reserve(other.items.size());
    for (const auto& item : other.items) items.push_back(item->Clone());
}

// Takes ownership and returns the stored object's address; that pointer survives vector
// reallocation, because only the owning unique_ptr is moved.
vk_Data* vk_DataArray::Push(std::unique_ptr<vk_Data> value) {
    items.push_back(std::move(value));
    return items.back().get();
}

// The raw pointer is taken before the unique_ptr is moved into the array, since the moved-from
// unique_ptr is null afterwards.
vk_DataTable* vk_DataArray::PushTable() {
    auto table = std::make_unique<vk_DataTable>();
    vk_DataTable* borrowed = table.get();
    Push(std::move(table));
    return borrowed;
}

vk_DataArray* vk_DataArray::PushArray() {
    auto array = std::make_unique<vk_DataArray>();
    vk_DataArray* borrowed = array.get();
    Push(std::move(array));
    return borrowed;
}

// ---- table ------------------------------------------------------------------

vk_DataTable::vk_DataTable(const vk_DataTable& other) : vk_Data(other) {
    // The source map is already in key order, so hinting at end makes each insertion amortised
    // constant time.
    for (const auto& [key, value] : other.items) items.emplace_hint(items.end(), key, value->Clone());
}

// The transparent comparator std::less<> lets the map search by string_view without building a
// std::string.
vk_Data* vk_DataTable::Find(std::string_view key) const {
    auto it = items.find(key);
    return it == items.end() ? nullptr : it->second.get();
}

// Makes an owned copy of the key and leaves all insertion work to the rvalue overload.
vk_Data* vk_DataTable::Set(std::string_view key, std::unique_ptr<vk_Data> value) {
    return Set(std::string(key), std::move(value));
}

vk_Data* vk_DataTable::Set(std::string&& key, std::unique_ptr<vk_Data> value) {
    // Taken before value is moved, so every branch returns the address of the object now stored.
    vk_Data* borrowed = value.get();
    // Documents we wrote come back in key order: appending needs no search.
    if (items.empty() || items.rbegin()->first < key) {
        items.emplace_hint(items.end(), std::move(key), std::move(value));
        return borrowed;
    }
    // Otherwise the first key not less than key decides: an equal key is replaced in place, so
    // setting "b" in {a, b, c} keeps the node and swaps its value.
    auto it = items.lower_bound(key);
    if (it != items.end() && it->first == key) {
        // The old value is destroyed before the new one takes its place.
        it->second.reset();
        it->second = std::move(value);
    } else {
        // Absent key: the lower_bound position is the exact insertion hint, e.g. "b" into {a, c}
        // goes right before "c".
        items.emplace_hint(it, std::move(key), std::move(value));
    }
    return borrowed;
}

vk_DataTable* vk_DataTable::NewTable(std::string_view key) {
    // The cast holds because Set returns the pointer of the value it was given, here a new table.
    return static_cast<vk_DataTable*>(Set(key, std::make_unique<vk_DataTable>()));
}

vk_DataArray* vk_DataTable::NewArray(std::string_view key) {
    return static_cast<vk_DataArray*>(Set(key, std::make_unique<vk_DataArray>()));
}

// Erasing destroys the owned value, so any pointer borrowed to it no longer points at a live
// object.
bool vk_DataTable::Remove(std::string_view key) {
    auto it = items.find(key);
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

namespace {

// Null, ScriptFunction, Array and Table fall to the default, so the scalar getters refuse them.
bool IsScalar(const vk_Data& value) {
    switch (value.GetType()) {
        case vk_DataType::Int:
        case vk_DataType::Long:
        case vk_DataType::Float:
        case vk_DataType::Bool:
        case vk_DataType::String:
            return true;
        default:
            return false;
    }
}

// Finds `key` and checks that it holds a scalar; logs the conversion line
// naming `targetType` when it holds anything else.
const vk_Data* FindScalar(const vk_DataTable& table, std::string_view key, const char* targetType) {
    const vk_Data* found = table.Find(key);
    // A missing key returns without logging, and the GetValue callers then leave out unchanged.
    if (!found) return nullptr;
    if (IsScalar(*found)) return found;
    // LogMessage takes C strings, so the string_view key is copied into a terminated std::string
    // first.
    const std::string name(key);
    LogMessage("Error: Can not convert a value of '%s' (%s) to %s", name.c_str(),
               GetTypeName(found->GetType()), targetType);
    return nullptr;
}

}  // namespace

bool vk_DataTable::GetValue(std::string_view key, bool& out) const {
    const vk_Data* found = FindScalar(*this, key, "Data_Bool");
    if (found) out = found->GetBool();
    return found != nullptr;
}

// The stored kind decides the result: Float 2.9 gives 2, String "12abc" gives 12 and Bool true
// gives 1.
bool vk_DataTable::GetValue(std::string_view key, int32_t& out) const {
    const vk_Data* found = FindScalar(*this, key, "Data_Int");
    if (found) out = found->GetInt();
    return found != nullptr;
}

bool vk_DataTable::GetValue(std::string_view key, float& out) const {
    const vk_Data* found = FindScalar(*this, key, "Data_Float");
    if (found) out = found->GetFloat();
    return found != nullptr;
}

bool vk_DataTable::GetValue(std::string_view key, std::string& out) const {
    const vk_Data* found = FindScalar(*this, key, "Data_String");
    if (found) out = found->GetString();
    return found != nullptr;
}

bool vk_DataTable::GetValue(std::string_view key, vk_DataScriptFunction& out) const {
    const vk_Data* found = Find(key);
    if (!found) return false;
    // A string holds source text: with a host it is compiled through MakeFunction; without one it
    // is wrapped in an uncompiled script that keeps the text.
    if (found->GetType() == vk_DataType::String) {
        const std::string& text = static_cast<const vk_DataString*>(found)->value;
        vk_ScriptHostInterface* host = GetScriptHost();
        out = host ? host->MakeFunction(text)
                   : vk_DataScriptFunction(std::make_shared<vk_UncompiledScript>(text));
        return true;
    }
    if (found->GetType() == vk_DataType::ScriptFunction) {
        // The assignment copies only the shared_ptr, so out and the stored value share one chunk.
        out = *static_cast<const vk_DataScriptFunction*>(found);
        return true;
    }
    const std::string name(key);
    LogMessage("Error: Can not convert a value of '%s' (%s) to Data_ScriptFunction", name.c_str(),
               GetTypeName(found->GetType()));
    return false;
}

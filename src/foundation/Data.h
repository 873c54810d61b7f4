#pragma once
// The one dynamic value type of the engine: JSON documents, the configuration,
// message payloads, script values and saves are all trees of vk_Data.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class vk_DataArray;
class vk_DataTable;
class vk_DataScriptFunction;

enum class vk_DataType : int32_t {
    Null = 0,
    ScriptFunction = 1,
    Int = 2,
    Long = 3,
    Float = 4,
    Bool = 5,
    String = 6,
    Array = 7,
    Table = 8,
};

// "Data_Null" ... "Data_Table" for the tags above, "unknown" for anything else.
const char* GetTypeName(int32_t type);
inline const char* GetTypeName(vk_DataType type) { return GetTypeName(static_cast<int32_t>(type)); }

// A compiled script chunk. The script host provides the implementation; values
// only need its source text and whether it can be called.
class vk_ScriptInterface {
public:
    virtual ~vk_ScriptInterface() = default;
    virtual std::string GetSource() const = 0;
    virtual bool IsInvalid() const = 0;
};

// The base class is also the null value.
class vk_Data {
public:
    vk_Data() : type(vk_DataType::Null) {}
    virtual ~vk_Data() = default;

    virtual vk_DataArray* AsArray() { return nullptr; }
    virtual vk_DataTable* AsTable() { return nullptr; }
    const vk_DataArray* AsArray() const { return const_cast<vk_Data*>(this)->AsArray(); }
    const vk_DataTable* AsTable() const { return const_cast<vk_Data*>(this)->AsTable(); }

    virtual int32_t GetInt() const { return 0; }
    virtual int64_t GetLong() const { return 0; }
    virtual float GetFloat() const { return 0.0f; }
    virtual bool GetBool() const { return false; }
    virtual std::string GetString() const { return {}; }

    virtual bool HasKey(std::string_view) const { return false; }
    virtual bool HasIndex(uint32_t) const { return false; }
    virtual vk_Data* At(uint32_t) const { return nullptr; }
    virtual vk_Data* Find(std::string_view) const { return nullptr; }

    virtual std::unique_ptr<vk_Data> Clone() const { return std::make_unique<vk_Data>(); }

    vk_DataType GetType() const { return type; }

protected:
    explicit vk_Data(vk_DataType kind) : type(kind) {}
    vk_Data(const vk_Data&) = default;
    vk_Data& operator=(const vk_Data&) = delete;

private:
    const vk_DataType type;
};

class vk_DataInt final : public vk_Data {
public:
    explicit vk_DataInt(int32_t v = 0) : vk_Data(vk_DataType::Int), value(v) {}
    int32_t GetInt() const override { return value; }
    int64_t GetLong() const override { return value; }
    float GetFloat() const override { return static_cast<float>(value); }
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override;
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataInt>(value); }

    int32_t value;
};

class vk_DataLong final : public vk_Data {
public:
    explicit vk_DataLong(int64_t v = 0) : vk_Data(vk_DataType::Long), value(v) {}
    // A Long only arises for integers beyond 32 bits; it narrows to the nearest
    // int32 and converts to float, since 0 would be a plainly wrong answer.
    int32_t GetInt() const override;
    int64_t GetLong() const override { return value; }
    float GetFloat() const override { return static_cast<float>(value); }
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override;
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataLong>(value); }

    int64_t value;
};

class vk_DataFloat final : public vk_Data {
public:
    explicit vk_DataFloat(float v = 0.0f) : vk_Data(vk_DataType::Float), value(v) {}
    int32_t GetInt() const override;
    int64_t GetLong() const override;
    float GetFloat() const override { return value; }
    bool GetBool() const override { return value != 0.0f; }  // NaN counts as true
    std::string GetString() const override;
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataFloat>(value); }

    float value;
};

class vk_DataBool final : public vk_Data {
public:
    explicit vk_DataBool(bool v = false) : vk_Data(vk_DataType::Bool), value(v ? 1 : 0) {}
    int32_t GetInt() const override { return GetBool() ? 1 : 0; }
    int64_t GetLong() const override { return GetBool() ? 1 : 0; }
    float GetFloat() const override { return GetBool() ? 1.0f : 0.0f; }
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override { return GetBool() ? "1" : "0"; }
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataBool>(GetBool()); }

    uint8_t value;
};

class vk_DataString final : public vk_Data {
public:
    vk_DataString() : vk_Data(vk_DataType::String) {}
    explicit vk_DataString(std::string v) : vk_Data(vk_DataType::String), value(std::move(v)) {}
    int32_t GetInt() const override;
    int64_t GetLong() const override { return GetInt(); }
    float GetFloat() const override;
    bool GetBool() const override { return GetInt() != 0; }
    std::string GetString() const override { return value; }
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataString>(value); }

    std::string value;
};

class vk_DataScriptFunction final : public vk_Data {
public:
    vk_DataScriptFunction() : vk_Data(vk_DataType::ScriptFunction) {}
    explicit vk_DataScriptFunction(std::shared_ptr<vk_ScriptInterface> c)
        : vk_Data(vk_DataType::ScriptFunction), chunk(std::move(c)) {}
    vk_DataScriptFunction(const vk_DataScriptFunction&) = default;
    vk_DataScriptFunction& operator=(const vk_DataScriptFunction& other) {
        chunk = other.chunk;
        return *this;
    }

    std::string GetString() const override { return chunk ? chunk->GetSource() : std::string(); }
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataScriptFunction>(chunk); }

    // True when there is a chunk that can be called.
    bool IsCallable() const { return chunk && !chunk->IsInvalid(); }

    std::shared_ptr<vk_ScriptInterface> chunk;
};

class vk_DataArray final : public vk_Data {
public:
    vk_DataArray() : vk_Data(vk_DataType::Array) {}
    vk_DataArray(const vk_DataArray& other);
    vk_DataArray& operator=(const vk_DataArray&) = delete;

    vk_DataArray* AsArray() override { return this; }
    bool HasIndex(uint32_t index) const override { return index < items.size(); }
    vk_Data* At(uint32_t index) const override { return index < items.size() ? items[index].get() : nullptr; }
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataArray>(*this); }

    uint32_t Count() const { return static_cast<uint32_t>(items.size()); }
    vk_Data* Push(std::unique_ptr<vk_Data> value);
    vk_Data* PushValue(int32_t v) { return Push(std::make_unique<vk_DataInt>(v)); }
    vk_Data* PushValue(float v) { return Push(std::make_unique<vk_DataFloat>(v)); }
    vk_Data* PushValue(bool v) { return Push(std::make_unique<vk_DataBool>(v)); }
    vk_Data* PushValue(const std::string& v) { return Push(std::make_unique<vk_DataString>(v)); }
    vk_Data* PushValue(const char* v) { return Push(std::make_unique<vk_DataString>(v)); }
    vk_DataTable* PushTable();
    vk_DataArray* PushArray();

    std::vector<std::unique_ptr<vk_Data>> items;
};

class vk_DataTable final : public vk_Data {
public:
    // std::string's ordering compares bytes as unsigned characters, a prefix first.
    using Items = std::map<std::string, std::unique_ptr<vk_Data>, std::less<>>;

    vk_DataTable() : vk_Data(vk_DataType::Table) {}
    vk_DataTable(const vk_DataTable& other);
    vk_DataTable& operator=(const vk_DataTable&) = delete;

    vk_DataTable* AsTable() override { return this; }
    bool HasKey(std::string_view key) const override { return items.find(key) != items.end(); }
    vk_Data* Find(std::string_view key) const override;
    std::unique_ptr<vk_Data> Clone() const override { return std::make_unique<vk_DataTable>(*this); }

    uint32_t Count() const { return static_cast<uint32_t>(items.size()); }
    Items::const_iterator begin() const { return items.begin(); }
    Items::const_iterator end() const { return items.end(); }

    // Stores `value` under `key`; a value already there is destroyed first.
    vk_Data* Set(std::string_view key, std::unique_ptr<vk_Data> value);
    vk_Data* Set(std::string&& key, std::unique_ptr<vk_Data> value);
    vk_Data* Set(const char* key, std::unique_ptr<vk_Data> value) { return Set(std::string_view(key), std::move(value)); }
    vk_Data* SetValue(std::string_view key, int32_t v) { return Set(key, std::make_unique<vk_DataInt>(v)); }
    vk_Data* SetValue(std::string_view key, float v) { return Set(key, std::make_unique<vk_DataFloat>(v)); }
    vk_Data* SetValue(std::string_view key, bool v) { return Set(key, std::make_unique<vk_DataBool>(v)); }
    vk_Data* SetValue(std::string_view key, const std::string& v) { return Set(key, std::make_unique<vk_DataString>(v)); }
    vk_Data* SetValue(std::string_view key, const char* v) { return Set(key, std::make_unique<vk_DataString>(v)); }
    // Stores a deep copy (a script function's copy shares its chunk).
    vk_Data* SetValue(std::string_view key, const vk_Data& v) { return Set(key, v.Clone()); }
    vk_DataTable* NewTable(std::string_view key);
    vk_DataArray* NewArray(std::string_view key);
    // Removes the entry; false when there was none.
    bool Remove(std::string_view key);

    // Typed getters: a missing key is silent, a kind that cannot convert logs
    // one conversion line; `out` is written only when they return true.
    bool GetValue(std::string_view key, bool& out) const;
    bool GetValue(std::string_view key, int32_t& out) const;
    bool GetValue(std::string_view key, float& out) const;
    bool GetValue(std::string_view key, std::string& out) const;
    bool GetValue(std::string_view key, vk_DataScriptFunction& out) const;

    Items items;
};

// A double narrowed to float as IEEE arithmetic does it: values beyond the
// float range become infinities instead of undefined behaviour.
float vk_NarrowToFloat(double value);

// The C library's atoi, without its undefined behaviour on overflow: the value
// is read as a long and narrowed the way glibc's atoi does.
int32_t vk_Atoi(const std::string& text);

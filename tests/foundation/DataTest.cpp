/*
 * Tests the vk_Data value model. Scalar kinds convert to one another by a fixed table that clamps
 * out-of-range numbers. Containers answer lookups only for their own kind, and tables keep one
 * value per key in byte order. Clone copies deeply, except that script function values share one
 * compiled chunk. A table's typed GetValue converts scalars silently and leaves its output
 * unchanged when it fails. It logs one conversion line when the key holds a value of an
 * unconvertible kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Data.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"

namespace {

// One row of the conversion table: a value and what each getter must return for it.
struct ScalarCase {
    const char* label;
    std::shared_ptr<vk_Data> value;
    int32_t asInt;
    int64_t asLong;
    float asFloat;
    bool asBool;
    const char* asString;
};

// Wraps text in a shared string value for the cases below.
std::shared_ptr<vk_Data> Text(const char* text) { return std::make_shared<vk_DataString>(text); }

TEST(DataTest, ScalarGettersFollowTheConversionTable) {
    const ScalarCase cases[] = {
        {"null", std::make_shared<vk_Data>(), 0, 0, 0.0f, false, ""},
        {"array", std::make_shared<vk_DataArray>(), 0, 0, 0.0f, false, ""},
        {"table", std::make_shared<vk_DataTable>(), 0, 0, 0.0f, false, ""},
        {"int", std::make_shared<vk_DataInt>(-42), -42, -42, -42.0f, true, "-42"},
        {"int zero", std::make_shared<vk_DataInt>(0), 0, 0, 0.0f, false, "0"},
        {"long", std::make_shared<vk_DataLong>(int64_t{-5000000000}), INT32_MIN, -5000000000, -5e9f, true, "-5000000000"},
        {"float 2.9", std::make_shared<vk_DataFloat>(2.9f), 2, 2, 2.9f, true, "2.9"},
        {"float -2.9", std::make_shared<vk_DataFloat>(-2.9f), -2, -2, -2.9f, true, "-2.9"},
        {"float 0.0", std::make_shared<vk_DataFloat>(0.0f), 0, 0, 0.0f, false, "0"},
        {"float -0.0", std::make_shared<vk_DataFloat>(-0.0f), 0, 0, -0.0f, false, "-0"},
        {"float 1e20", std::make_shared<vk_DataFloat>(1e20f), INT32_MAX, INT64_MAX, 1e20f, true, "1e+20"},
        {"bool true", std::make_shared<vk_DataBool>(true), 1, 1, 1.0f, true, "1"},
        {"bool false", std::make_shared<vk_DataBool>(false), 0, 0, 0.0f, false, "0"},
        {"text 12abc", Text("12abc"), 12, 12, 12.0f, true, "12abc"},
        {"text abc", Text("abc"), 0, 0, 0.0f, false, "abc"},
        {"text  -7", Text("  -7"), -7, -7, -7.0f, true, "  -7"},
        {"text true", Text("true"), 0, 0, 0.0f, false, "true"},
        {"text 0.9", Text("0.9"), 0, 0, 0.9f, false, "0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& value = c.value;
        // Out-of-range numbers clamp: the Long -5000000000 gives INT32_MIN, and the float 1e20
        // gives INT32_MAX and INT64_MAX. Floats truncate toward zero.
        EXPECT_EQ(value->GetInt(), c.asInt);
        EXPECT_EQ(value->GetLong(), c.asLong);
        EXPECT_FLOAT_EQ(value->GetFloat(), c.asFloat);
        // A float is true when it is nonzero. Text is true when its leading integer is nonzero, so
        // "0.9" and "true" are false.
        EXPECT_EQ(value->GetBool(), c.asBool);
        // Floats print in their shortest form, such as "2.9", "-0" and "1e+20".
        EXPECT_EQ(value->GetString(), c.asString);
    }
}

TEST(DataTest, FloatConversionsStayDefinedForNaNAndHugeValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vk_DataFloat value(nan);
    // NaN converts to 0 rather than to an undefined value.
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_EQ(value.GetLong(), 0);
    EXPECT_TRUE(value.GetBool());  // NaN counts as true
    EXPECT_EQ(vk_DataFloat(-1e30f).GetInt(), INT32_MIN);
    // Doubles beyond the float range become infinities, while 3.4028235e38 rounds to the largest
    // float.
    EXPECT_EQ(vk_NarrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(vk_NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(vk_NarrowToFloat(3.4028235e38), std::numeric_limits<float>::max());
}

TEST(DataTest, TypeNames) {
    const char* expected[] = {"Data_Null", "Data_ScriptFunction", "Data_Int",   "Data_Long", "Data_Float",
                              "Data_Bool", "Data_String",         "Data_Array", "Data_Table"};
    // Tags 0 to 8 name the kinds in this order; any other tag gives "unknown".
    for (int32_t tag = 0; tag < 9; ++tag) EXPECT_STREQ(GetTypeName(tag), expected[tag]);
    EXPECT_STREQ(GetTypeName(9), "unknown");
    EXPECT_STREQ(GetTypeName(-1), "unknown");
    EXPECT_EQ(vk_DataTable().GetType(), vk_DataType::Table);
}

TEST(DataTest, TypedGettersConvertScalarsSilently) {
    LogCapture log;
    vk_DataTable table;
    table.SetValue("n", 7);
    table.SetValue("f", 2.5f);
    table.SetValue("s", "3 apples");
    table.SetValue("b", true);
    table.Set("l", std::make_unique<vk_DataLong>(int64_t{1} << 40));

    int32_t i = -1;
    float f = -1;
    bool b = false;
    std::string s;
    // The leading number of "3 apples" is read as 3.
    EXPECT_TRUE(table.GetValue("s", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(table.GetValue("n", f));
    EXPECT_FLOAT_EQ(f, 7.0f);
    EXPECT_TRUE(table.GetValue("f", s));
    EXPECT_EQ(s, "2.5");
    EXPECT_TRUE(table.GetValue("b", i));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(table.GetValue("n", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(table.GetValue("l", s));
    // 1 shifted left by 40 is 1099511627776, printed as a whole 64-bit number.
    EXPECT_EQ(s, "1099511627776");
    EXPECT_TRUE(log.lines.empty());
}

TEST(DataTest, TypedGetterOnMissingKeyIsSilentAndLeavesOutput) {
    LogCapture log;
    vk_DataTable table;
    int32_t i = 99;
    // A missing key returns false and leaves i at 99.
    EXPECT_FALSE(table.GetValue("absent", i));
    EXPECT_EQ(i, 99);
    vk_DataScriptFunction function;
    EXPECT_FALSE(table.GetValue("absent", function));
    EXPECT_TRUE(log.lines.empty());
}

TEST(DataTest, TypedGetterOnContainerLogsTheConversionLine) {
    LogCapture log;
    vk_DataTable table;
    table.NewTable("box");
    table.NewArray("list");
    table.Set("nothing", std::make_unique<vk_Data>());

    int32_t i = 99;
    float f = 9.0f;
    bool b = true;
    std::string s = "keep";
    EXPECT_FALSE(table.GetValue("box", i));
    EXPECT_FALSE(table.GetValue("list", f));
    EXPECT_FALSE(table.GetValue("nothing", b));
    EXPECT_FALSE(table.GetValue("box", s));
    EXPECT_EQ(i, 99);
    EXPECT_EQ(f, 9.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "keep");
    // One line per failed call, naming the key, the held type and the requested type.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "Error: Can not convert a value of 'box' (Data_Table) to Data_Int");
    EXPECT_EQ(log.lines[1], "Error: Can not convert a value of 'list' (Data_Array) to Data_Float");
    EXPECT_EQ(log.lines[2], "Error: Can not convert a value of 'nothing' (Data_Null) to Data_Bool");
    EXPECT_EQ(log.lines[3], "Error: Can not convert a value of 'box' (Data_Table) to Data_String");
}

TEST(DataTest, ScriptFunctionGetterCompilesTextSharesFunctionsAndRefusesOthers) {
    LogCapture log;
    vk_DataTable table;
    table.SetValue("handler", "DoIt()");
    table.SetValue("broken", "!syntax");
    table.SetValue("number", 3);

    {
        // Without a script host the text is kept in a chunk that cannot run.
        vk_DataScriptFunction out;
        // Without a host, GetValue still succeeds and keeps the text in a chunk marked invalid.
        EXPECT_TRUE(table.GetValue("handler", out));
        ASSERT_TRUE(out.chunk);
        EXPECT_TRUE(out.chunk->IsInvalid());
        EXPECT_EQ(out.GetString(), "DoIt()");
    }

    // From here on a host exists, and the same text becomes callable.
    FakeScriptHost host;
    vk_DataScriptFunction compiled;
    EXPECT_TRUE(table.GetValue("handler", compiled));
    EXPECT_TRUE(compiled.IsCallable());
    vk_DataScriptFunction failed;
    EXPECT_TRUE(table.GetValue("broken", failed));  // true even when compilation failed
    EXPECT_FALSE(failed.IsCallable());

    table.SetValue("stored", compiled);
    vk_DataScriptFunction shared;
    EXPECT_TRUE(table.GetValue("stored", shared));
    // A stored function value is shared, not compiled again.
    EXPECT_EQ(shared.chunk, compiled.chunk);

    vk_DataScriptFunction untouched;
    EXPECT_FALSE(table.GetValue("number", untouched));
    // An Int cannot become a function: the chunk stays empty and one line is logged.
    EXPECT_FALSE(untouched.chunk);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: Can not convert a value of 'number' (Data_Int) to Data_ScriptFunction");
}

TEST(DataTest, SettingAKeyTwiceDestroysTheFirstValue) {
    int destroyed = 0;
    vk_DataTable table;
    // The fake chunk counts its destruction in destroyed.
    table.Set("k", std::make_unique<vk_DataScriptFunction>(std::make_shared<FakeChunk>("a", false, &destroyed)));
    EXPECT_EQ(destroyed, 0);
    table.SetValue("k", 5);
    // Overwriting the key frees the old chunk at once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Find("k")->GetInt(), 5);

    // NewArray on an existing key replaces the value, so the count stays 1.
    vk_DataArray* array = table.NewArray("k");
    EXPECT_EQ(table.Find("k"), array);
    EXPECT_EQ(table.Count(), 1u);
}

TEST(DataTest, TableIteratesInByteOrder) {
    vk_DataTable table;
    // The second "a" overwrites the first. In byte order the empty key comes first and "B" comes
    // before "a". The two-byte key comes last, because its first byte 0xC3 is above every ASCII
    // byte.
    for (const char* key : {"b", "a", "B", "ab", "\xC3\xA9", "", "a"}) table.SetValue(key, 1);
    std::vector<std::string> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    const std::vector<std::string> expected = {"", "B", "a", "ab", "b", "\xC3\xA9"};
    EXPECT_EQ(keys, expected);
}

TEST(DataTest, LookupsAnswerOnlyForTheirOwnKind) {
    vk_DataArray array;
    array.PushValue(1);
    array.PushValue("two");
    array.PushTable()->SetValue("x", 3.0f);
    EXPECT_EQ(array.Count(), 3u);
    EXPECT_TRUE(array.HasIndex(2));
    // Indices stop at Count, so the index Count itself is out of range.
    EXPECT_FALSE(array.HasIndex(array.Count()));
    EXPECT_EQ(array.At(array.Count()), nullptr);
    EXPECT_EQ(array.At(1)->GetString(), "two");
    // Arrays answer no key lookups, and tables answer no index lookups.
    EXPECT_FALSE(array.HasKey("x"));
    EXPECT_EQ(array.Find("x"), nullptr);
    EXPECT_EQ(array.AsTable(), nullptr);

    const vk_Data* table = array.At(2);
    EXPECT_TRUE(table->HasKey("x"));
    EXPECT_FALSE(table->HasIndex(0));
    EXPECT_EQ(table->At(0), nullptr);
    EXPECT_FLOAT_EQ(table->Find("x")->GetFloat(), 3.0f);
}

TEST(DataTest, CloneIsDeepAndIndependent) {
    auto source = std::make_unique<vk_DataTable>();
    vk_DataArray* list = source->NewArray("list");
    list->PushTable()->SetValue("name", "first");
    list->PushTable()->NewArray("inner")->PushValue(true);
    source->SetValue("n", 4);

    std::unique_ptr<vk_Data> clone = source->Clone();
    // Changing the source after cloning must not reach the clone.
    source->Find("list")->AsArray()->At(0)->AsTable()->SetValue("name", "changed");
    // The clone must own its data outright once the source is destroyed.
    source.reset();

    ASSERT_TRUE(clone->AsTable());
    const vk_Data* clonedList = clone->Find("list");
    ASSERT_TRUE(clonedList && clonedList->AsArray());
    EXPECT_EQ(clonedList->At(0)->Find("name")->GetString(), "first");
    EXPECT_TRUE(clonedList->At(1)->Find("inner")->At(0)->GetBool());
    EXPECT_EQ(clone->Find("n")->GetInt(), 4);
    // The clone keeps the Int type, not just the value.
    EXPECT_EQ(clone->Find("n")->GetType(), vk_DataType::Int);
}

TEST(DataTest, ScriptFunctionClonesShareTheChunkUntilTheLastHolderGoes) {
    int destroyed = 0;
    auto original = std::make_unique<vk_DataScriptFunction>(std::make_shared<FakeChunk>("f()", false, &destroyed));
    std::unique_ptr<vk_Data> first = original->Clone();
    std::unique_ptr<vk_Data> second = first->Clone();
    // Every clone holds the original's chunk.
    EXPECT_EQ(static_cast<vk_DataScriptFunction&>(*second).chunk, original->chunk);
    EXPECT_EQ(second->GetString(), "f()");
    original.reset();
    first.reset();
    // Two of three holders are gone and the chunk still lives.
    EXPECT_EQ(destroyed, 0);
    second.reset();
    EXPECT_EQ(destroyed, 1);
    // A function value without a chunk gives empty text.
    EXPECT_EQ(vk_DataScriptFunction().GetString(), "");
}

}  // namespace

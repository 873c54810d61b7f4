/*
 * Fixes the text vk_JsonWriter::Write produces in its indented and compact layouts and checks that
 * the parser reads it back. Indented output opens a table's '{' on a new line and puts each member
 * on its own tab-indented line as key, " : ", value; arrays stay on one line unless their count, a
 * nested container or their measured width breaks them. SameTree compares two trees by kind, size,
 * key and value, and the round-trip test uses it to show that writing then parsing loses only
 * float precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/JsonParser.h"
#include "foundation/JsonWriter.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"

namespace {

// The second argument selects the layout: false indents, true compacts.
std::string Indented(const vk_Data& value) { return vk_JsonWriter().Write(value, false); }
std::string Compact(const vk_Data& value) { return vk_JsonWriter().Write(value, true); }

// Values cycle through 0 to 9, so every element is one digit wide and the width arithmetic below
// stays simple.
std::unique_ptr<vk_DataArray> Numbers(int count) {
    auto array = std::make_unique<vk_DataArray>();
    for (int i = 0; i < count; ++i) array->PushValue(i % 10);
    return array;
}

TEST(JsonWriterTest, TheDocumentedExampleInBothLayouts) {
    vk_DataTable table;
    table.SetValue("a", 1);
    table.NewTable("b")->SetValue("c", true);
    // Even the top-level table begins with a newline, and a table that is a member value opens on
    // the line after its key, one tab deeper.
    EXPECT_EQ(Indented(table), "\n{\n\t\"a\" : 1,\n\t\"b\" : \n\t{\n\t\t\"c\" : true\n\t}\n}");
    EXPECT_EQ(Compact(table), R"({"a":1,"b":{"c":true}})");
}

TEST(JsonWriterTest, ScalarsAndEmptyContainers) {
    vk_DataTable table;
    table.Set("null", std::make_unique<vk_Data>());
    table.SetValue("no", false);
    table.SetValue("f", 0.1f);
    table.SetValue("big", 1.5e10f);
    table.Set("long", std::make_unique<vk_DataLong>(-9000000000LL));
    table.NewTable("t");
    table.NewArray("l");
    table.SetValue("fn", vk_DataScriptFunction(std::make_shared<FakeChunk>("Go(\"x\")", false)));
    // Members come out in key order, not in the order set (null, no, f, big, long, t, l, fn).
    // Floats keep the "%g" spelling 1.5e+10, and the script function is written as its quoted
    // source.
    EXPECT_EQ(Compact(table),
              R"j({"big":1.5e+10,"f":0.1,"fn":"Go(\"x\")","l":[],"long":-9000000000,"no":false,"null":null,"t":{}})j");
    EXPECT_EQ(Indented(table),
              "\n{\n\t\"big\" : 1.5e+10,\n\t\"f\" : 0.1,\n\t\"fn\" : \"Go(\\\"x\\\")\",\n\t\"l\" : [],\n\t\"long\" : "
              "-9000000000,\n\t\"no\" : false,\n\t\"null\" : null,\n\t\"t\" : {}\n}");
    // A scalar or an empty table at the top has no leading newline.
    EXPECT_EQ(Indented(vk_DataInt(5)), "5");
    EXPECT_EQ(Indented(vk_DataTable()), "{}");
}

TEST(JsonWriterTest, ShortArraysStayOnOneLine) {
    // A one-line array has a space inside each bracket and after each comma.
    EXPECT_EQ(Indented(*Numbers(5)), "[ 0, 1, 2, 3, 4 ]");
    vk_DataTable member;
    member.Set("k", Numbers(2));
    EXPECT_EQ(Indented(member), "\n{\n\t\"k\" : [ 0, 1 ]\n}");
}

TEST(JsonWriterTest, ArraysBreakOnCountNestingAndMargin) {
    // 23 one-digit numbers measure 2 + 2 x 23 + 23 = 71, below the margin; 24
    // measure 74, which reaches it; 25 x 3 = 75 reaches it before measuring.
    EXPECT_EQ(Indented(*Numbers(23)).find('\n'), std::string::npos);
    // A broken array starts with a newline, so the first one is at position 0; each element then
    // gets its own tab-indented line, with the comma at the end.
    EXPECT_EQ(Indented(*Numbers(24)).find('\n'), 0u);
    std::string expected = "\n[";
    for (int i = 0; i < 25; ++i) expected += std::string(i ? "," : "") + "\n\t" + std::to_string(i % 10);
    expected += "\n]";
    EXPECT_EQ(Indented(*Numbers(25)), expected);

    // Three quoted texts: 2 + 2 x 3 + 3 x 22 = 74 reaches the margin, 3 x 21 does not.
    vk_DataArray wide, narrow;
    for (int i = 0; i < 3; ++i) {
        wide.PushValue(std::string(20, 'w'));
        narrow.PushValue(std::string(19, 'n'));
    }
    const std::string w = "\"" + std::string(20, 'w') + "\"";
    EXPECT_EQ(Indented(wide), "\n[\n\t" + w + ",\n\t" + w + ",\n\t" + w + "\n]");
    const std::string n = "\"" + std::string(19, 'n') + "\"";
    EXPECT_EQ(Indented(narrow), "[ " + n + ", " + n + ", " + n + " ]");

    // A non-empty container inside makes the array multi-line; each table
    // element brings its own line break, after an indentation-only line.
    vk_DataArray tables;
    tables.PushTable()->SetValue("a", 1);
    tables.PushArray();
    tables.PushTable()->SetValue("b", 2);
    // The empty array in the middle stays "[]" on its own line.
    EXPECT_EQ(Indented(tables), "\n[\n\t\n\t{\n\t\t\"a\" : 1\n\t},\n\t[],\n\t\n\t{\n\t\t\"b\" : 2\n\t}\n]");
    EXPECT_EQ(Compact(tables), R"([{"a":1},[],{"b":2}])");
}

TEST(JsonWriterTest, QuotedFormEscapesControlBytes) {
    EXPECT_EQ(JsonQuote("a\tb\x01"), "\"a\\tb\\u0001\"");
    EXPECT_EQ(JsonQuote("q\"\\/\b\f\n\r\x1F\x7F\xC3\xA9"), "\"q\\\"\\\\/\\b\\f\\n\\r\\u001F\x7F\xC3\xA9\"");
}

TEST(JsonWriterTest, NonFiniteFloatsAreWrittenAsNullSoTheDocumentStaysReadable) {
    vk_DataArray array;
    array.PushValue(std::numeric_limits<float>::infinity());
    array.PushValue(-std::numeric_limits<float>::infinity());
    array.PushValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Compact(array), "[null,null,null]");
    EXPECT_EQ(Indented(array), "[ null, null, null ]");
    LogCapture log;
    // Parsing succeeds, so the nulls keep the document readable; the capture holds anything the
    // parser might log.
    EXPECT_TRUE(vk_JsonParser().Parse(Compact(array)));
}

// Kinds and values equal; floats to six significant digits.
::testing::AssertionResult SameTree(const vk_Data& a, const vk_Data& b) {
    // The first difference found is returned, and each level of recursion appends the key or index
    // it was under, so the message reads from the innermost point outwards.
    if (a.GetType() != b.GetType())
        return ::testing::AssertionFailure() << GetTypeName(a.GetType()) << " vs " << GetTypeName(b.GetType());
    if (const vk_DataTable* ta = a.AsTable()) {
        const vk_DataTable* tb = b.AsTable();
        // Equal sizes plus every key of a being found in b make the two key sets equal.
        if (ta->Count() != tb->Count()) return ::testing::AssertionFailure() << "table sizes differ";
        for (const auto& [key, value] : *ta) {
            const vk_Data* other = tb->Find(key);
            if (!other) return ::testing::AssertionFailure() << "missing key " << key;
            if (auto r = SameTree(*value, *other); !r) return r << " under " << key;
        }
        return ::testing::AssertionSuccess();
    }
    if (const vk_DataArray* aa = a.AsArray()) {
        const vk_DataArray* ab = b.AsArray();
        if (aa->Count() != ab->Count()) return ::testing::AssertionFailure() << "array sizes differ";
        for (uint32_t i = 0; i < aa->Count(); ++i)
            if (auto r = SameTree(*aa->At(i), *ab->At(i)); !r) return r << " at " << i;
        return ::testing::AssertionSuccess();
    }
    if (a.GetType() == vk_DataType::Float) {
        const float x = a.GetFloat(), y = b.GetFloat();
        // Relative tolerance: for x = 0.333333 any y within about 3.3e-6 passes, and when x is 0
        // only an exact 0 does.
        if (std::fabs(x - y) <= std::fabs(x) * 1e-5f) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << x << " vs " << y;
    }
    // Every other scalar kind is compared through its GetString text.
    if (a.GetString() != b.GetString()) return ::testing::AssertionFailure() << a.GetString() << " vs " << b.GetString();
    return ::testing::AssertionSuccess();
}

TEST(JsonWriterTest, WrittenDocumentsReadBackToEqualTrees) {
    vk_DataTable root;
    root.SetValue("name", "Profile \"one\"\n\ttab \xC3\xA9");
    root.SetValue("level", 12);
    root.SetValue("ratio", 0.333333f);
    root.SetValue("flag", true);
    root.Set("nothing", std::make_unique<vk_Data>());
    // 1 << 40 needs more than 32 bits, so it must come back as Long.
    root.Set("big", std::make_unique<vk_DataLong>(1LL << 40));
    vk_DataArray* items = root.NewArray("items");
    // 30 tables and the 40 numbers below are more than the 25 that break an array by count.
    for (int i = 0; i < 30; ++i) {
        vk_DataTable* item = items->PushTable();
        item->SetValue("id", i);
        item->SetValue("x", i * 1.25f + 0.1f);
        item->NewArray("tags")->PushValue("t" + std::to_string(i));
    }
    root.Set("numbers", Numbers(40));
    root.NewTable("empty");
    root.NewTable("deep")->NewTable("deeper")->NewArray("list")->PushArray()->PushValue(-3);
    root.SetValue("control", std::string("\x01\x02 \x1F end"));

    LogCapture log;
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "indented");
        const std::string text = vk_JsonWriter().Write(root, compact);
        auto back = vk_JsonParser().Parse(text);
        ASSERT_TRUE(back);
        EXPECT_TRUE(SameTree(root, *back));
        // Writing the parsed tree again must reproduce the text byte for byte, so the layout
        // depends only on the tree's content.
        EXPECT_EQ(vk_JsonWriter().Write(*back, compact), text);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(JsonWriterTest, WholeFloatsReadBackAsIntegers) {
    // "%g" writes 5.0 as 5, which reads as an Int; getters convert either way.
    vk_DataArray array;
    array.PushValue(5.0f);
    auto back = vk_JsonParser().Parse(Compact(array));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->At(0)->GetType(), vk_DataType::Int);
    EXPECT_FLOAT_EQ(back->At(0)->GetFloat(), 5.0f);
}

}  // namespace

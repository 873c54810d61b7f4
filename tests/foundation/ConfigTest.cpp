/*
 * Tests vk_Config. While it lives, it is the global configuration. It parses JSON text into a tree
 * of vk_Data and answers dotted path lookups through typed getters. Loading resolves whole-value
 * references written as "@path" and text placeholders written as "{@path}" in one depth-first pass
 * over tables in key order, leaving arrays as written. Broken or non-object text gives an empty
 * table. Of the getters, only GetRequiredString logs and throws on a missing option.
 */
#include <gtest/gtest.h>

#include "foundation/Config.h"
#include "foundation/Exception.h"
#include "support/LogCapture.h"

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void Load(const std::string& text) { config.LoadFromText(text); }
    LogCapture log;
    vk_Config config;
};

TEST_F(ConfigTest, IsTheGlobalConfigurationWhileItLives) {
    // The fixture's config registered itself when it was constructed.
    EXPECT_EQ(GetConfig(), &config);
    {
        vk_Config other;
        EXPECT_EQ(GetConfig(), &other);
    }
    // Destroying the inner config clears the global pointer; it does not go back to the outer one.
    EXPECT_EQ(GetConfig(), nullptr);
}

TEST_F(ConfigTest, FindPathWalksTablesAndArrays) {
    Load(R"({"a":{"list":[10,{"x":"deep"},30]},"":{"":"empty keys"},"n":5})");
    EXPECT_EQ(config.FindPath("a.list.2")->GetInt(), 30);
    EXPECT_EQ(config.FindPath("a.list.word")->GetInt(), 10);  // atoi of a word is index 0
    EXPECT_EQ(config.FindPath("a.list.1.x")->GetString(), "deep");
    EXPECT_EQ(config.FindPath("a.list.3"), nullptr);
    // A negative index is refused rather than wrapping around.
    EXPECT_EQ(config.FindPath("a.list.-1"), nullptr);
    EXPECT_EQ(config.FindPath("a.missing"), nullptr);
    EXPECT_EQ(config.FindPath("n.more"), nullptr);  // a scalar ends the walk
    EXPECT_EQ(config.FindPath("A"), nullptr);        // keys are case-sensitive
    // "." splits into two empty keys: from the root, key "" and then key "" again.
    EXPECT_EQ(config.FindPath("."), config.FindPath("")->Find("")->Find(""));
    EXPECT_EQ(config.FindPath(".")->GetString(), "empty keys");
    EXPECT_EQ(config.FindPath(""), config.root.get());
    EXPECT_EQ(FindPath(nullptr, "a"), nullptr);
}

TEST_F(ConfigTest, GettersAnswerOnlyForTheirKinds) {
    Load(R"({"i":7,"f":2.75,"b":true,"s":"42","l":9000000000,"t":{},"one":1})");
    struct Case {
        const char* path;
        std::string text;
        int32_t integer;
        float real;
        bool flag;
    };
    // Defaults below: "dflt", -1, -1.0, false.
    const Case cases[] = {
        {"i", "7", 7, 7.0f, false},
        {"f", "2.75", 2, 2.75f, false},
        {"b", "1", -1, -1.0f, true},
        {"s", "42", -1, -1.0f, false},
        {"l", "9000000000", -1, -1.0f, false},
        {"t", "dflt", -1, -1.0f, false},
        {"one", "1", 1, 1.0f, false},
        {"absent", "dflt", -1, -1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only Int and Float convert to each other, with 2.75 giving 2 by truncation. A Bool gives
        // "1" as text but the numeric defaults. The String "42" and the Long give the numeric
        // defaults, and a table gives every default.
        EXPECT_EQ(config.GetString(c.path, "dflt"), c.text);
        EXPECT_EQ(config.GetInt(c.path, -1), c.integer);
        EXPECT_FLOAT_EQ(config.GetFloat(c.path, -1.0f), c.real);
        EXPECT_EQ(config.GetBool(c.path, false), c.flag);
    }
    EXPECT_TRUE(config.GetBool("one", true));  // the Int 1 gives the default
    EXPECT_FALSE(config.GetBool("one", false));
    EXPECT_TRUE(log.lines.empty());  // wrong kinds are silent
}

TEST_F(ConfigTest, RequiredStringLogsAndThrowsWhenMissing) {
    Load(R"({"save_settings":{"folder":"MyGame","blank":"","zero":0}})");
    EXPECT_EQ(config.GetRequiredString("save_settings.folder"), "MyGame");
    // A number is given as its text.
    EXPECT_EQ(config.GetRequiredString("save_settings.zero"), "0");
    EXPECT_EQ(config.GetRequiredString("save_settings.blank"), "");  // an empty String is not missing
    EXPECT_TRUE(log.lines.empty());

    try {
        config.GetRequiredString("save_settings.missing");
        FAIL() << "no exception";
    } catch (const vk_Exception& e) {
        EXPECT_STREQ(e.what(), "Error: The option 'save_settings.missing' is not found.");
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error: The option 'save_settings.missing' is not found.");
    // A table holds no text, so it counts as missing.
    EXPECT_THROW(config.GetRequiredString("save_settings"), vk_Exception);  // a table has no text
}

TEST_F(ConfigTest, WholeValueReferencesCopyTheValueOfAnyKind) {
    // missing points at no option, and root points at a whole table.
    Load(R"({"base":{"five":5,"list":[1,2],"name":"x"},
             "ref":{"num":"@base.five","arr":"@base.list","missing":"@no.such.path","root":"@base"}})");
    const vk_Data* num = config.FindPath("ref.num");
    ASSERT_TRUE(num);
    EXPECT_EQ(num->GetType(), vk_DataType::Int);
    EXPECT_EQ(num->GetInt(), 5);
    const vk_Data* arr = config.FindPath("ref.arr");
    ASSERT_TRUE(arr && arr->AsArray());
    EXPECT_EQ(arr->AsArray()->Count(), 2u);
    EXPECT_NE(arr, config.FindPath("base.list"));  // a copy, not a link
    // An unresolved reference stays as its own text.
    EXPECT_EQ(config.GetString("ref.missing", ""), "@no.such.path");
    EXPECT_EQ(config.GetString("ref.root.name", ""), "x");
}

TEST_F(ConfigTest, PlaceholdersAreReplacedByText) {
    Load(R"({"v":{"five":5,"name":"Hollow"},
             "texts":{"between":"got {@v.five} coins","two":"{@v.name}-{@v.five}",
                      "unknown":"a {@no.path} b","open":"left {@v.five","table":"{@v}"},
             "list":["{@v.five}"]})");
    EXPECT_EQ(config.GetString("texts.between", ""), "got 5 coins");
    EXPECT_EQ(config.GetString("texts.two", ""), "Hollow-5");
    // An unknown placeholder is replaced by its path, without the braces and the @.
    EXPECT_EQ(config.GetString("texts.unknown", ""), "a no.path b");
    // A placeholder that is never closed stays as written.
    EXPECT_EQ(config.GetString("texts.open", ""), "left {@v.five");
    EXPECT_EQ(config.GetString("texts.table", ""), "v");  // nothing scalar there: the name itself
    EXPECT_EQ(config.FindPath("list.0")->GetString(), "{@v.five}");  // arrays are left alone
}

TEST_F(ConfigTest, SubstitutionIsOnePassDepthFirstInKeyOrder) {
    // "a" is walked before "z": it copies z's text before z's own placeholder is
    // replaced. "m" is walked after "b": b's table was substituted first.
    Load(R"({"a":"@z","b":{"inner":"{@n}"},"m":"@b.inner","n":"N","z":"{@n}!"})");
    EXPECT_EQ(config.GetString("a", ""), "{@n}!");
    EXPECT_EQ(config.GetString("z", ""), "N!");
    EXPECT_EQ(config.GetString("m", ""), "N");
    EXPECT_EQ(config.GetString("b.inner", ""), "N");
}

TEST_F(ConfigTest, BrokenOrNonObjectDocumentsGiveAnEmptyConfiguration) {
    // Empty text, an array, a string, a truncated object and a number.
    for (const char* text : {"", "[1,2]", "\"text\"", "{\"a\":", "42"}) {
        SCOPED_TRACE(text);
        Load(text);
        ASSERT_TRUE(config.root && config.root->AsTable());
        EXPECT_EQ(config.root->AsTable()->Count(), 0u);
        EXPECT_EQ(config.GetString("Varnok.gameName", "Game"), "Game");
    }
}

}  // namespace

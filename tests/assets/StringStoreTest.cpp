/*
 * Tests vk_StringStore, which merges id and text rows from "<strings><table><row>" XML into one
 * key-to-text map, with later rows replacing earlier ones. The store is the global store while it
 * lives. GetText looks up a key and replaces %1% to %5% with parameters, %% with a percent sign
 * and %key% with another entry's raw text, and any failed substitution returns the key itself.
 * Tables load from text, from "<path>.xml" through the file manager, or from the "Varnok.strings"
 * array of a configuration, and a failed load logs the store's own line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "assets/FileManager.h"
#include "assets/StringStore.h"
#include "foundation/Config.h"
#include "support/LogCapture.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A string-table document from (id, text) rows in one table.
std::string Table(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string xml = "<strings><table>";
    // Ids and texts are pasted in as they stand, so each case must already be valid XML.
    for (const auto& [id, text] : rows) xml += "<row><id>" + id + "</id><text>" + text + "</text></row>";
    return xml + "</table></strings>";
}

class StringStoreTest : public ::testing::Test {
protected:
    // "test" is the table name that error lines show as "test.xml".
    bool Merge(const std::string& xml) { return store.LoadTableFromText("test", xml); }

    LogCapture log;
    vk_StringStore store;
};

TEST_F(StringStoreTest, IsTheGlobalStoreWhileItLives) {
    EXPECT_EQ(GetStringStore(), &store);
    {
        vk_StringStore other;
        EXPECT_EQ(GetStringStore(), &other);
    }
    // After the inner store is destroyed, GetStringStore returns nullptr rather than the fixture's
    // store.
    EXPECT_EQ(GetStringStore(), nullptr);
}

TEST_F(StringStoreTest, SubstitutesParametersEscapesAndKeys) {
    ASSERT_TRUE(Merge(Table({
        {"found", "Found %1% of %2%"},
        {"done", "100%% done"},
        {"see", "See %other%"},
        {"other", "raw %1% and %% and %missing%"},
        {"title", "The Manor"},
        {"titled", "Title: %1%."},
        {"five", "%5%%4%%3%%2%%1%"},
        {"zero_padded", "[%01%]"},
        {"score", "Score %6%"},
        {"score0", "Score %0%"},
        {"huge", "%99999999999999999999%"},
        {"see_missing", "See %nothing%"},
        {"empty_text", ""},
        {"utf8", "Caf\xC3\xA9 \xE2\x98\xBA"},
    })));
    struct Case {
        const char* key;
        std::vector<std::string> params;
        std::string expected;
    };
    // A parameter that starts with "%" is first resolved as an escape or a key. If it cannot be
    // resolved, the whole lookup fails.
    const Case cases[] = {
        {"found", {"3", "7"}, "Found 3 of 7"},
        {"done", {}, "100% done"},
        {"see", {}, "See raw %1% and %% and %missing%"},  // a referenced text is not substituted again
        {"titled", {"%title%"}, "Title: The Manor."},
        {"titled", {"%%"}, "Title: %."},
        {"titled", {"50% off"}, "Title: 50% off."},  // a parameter not starting with "%" goes in as it stands
        {"titled", {""}, "Title: ."},
        {"five", {"a", "b", "c", "d", "e"}, "edcba"},
        {"zero_padded", {"x"}, "[x]"},
        {"utf8", {}, "Caf\xC3\xA9 \xE2\x98\xBA"},
        {"empty_text", {}, ""},
        // Failed substitutions give the key back.
        {"score", {"1", "2", "3", "4", "5"}, "score"},
        {"score0", {"1"}, "score0"},
        {"huge", {"1"}, "huge"},
        {"see_missing", {}, "see_missing"},
        {"titled", {"%nothing%"}, "titled"},
        {"titled", {"%"}, "titled"},
        {"titled", {"%title"}, "titled"},
        {"", {"1"}, ""},
        {"unknown_key", {"1"}, "unknown_key"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> p = c.params;
        // GetText takes exactly five parameters, so each row is padded with empty strings.
        p.resize(5);
        SCOPED_TRACE(std::string(c.key) + " with " + p[0]);
        EXPECT_EQ(store.GetText(c.key, p[0], p[1], p[2], p[3], p[4]), c.expected);
    }
    // No case logs anything, including the failed substitutions.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StringStoreTest, UnmatchedPercentLogsAndContinuesAfterIt) {
    ASSERT_TRUE(Merge(Table({
        {"sale", "50% off"},
        {"tail", "100%"},
        {"param", "Left: %1"},
        {"price", "Price %cur"},
        {"cur", "EUR"},
        {"after", "%%, %1%, 5% more"},
    })));
    struct Case {
        const char* key;
        std::string expected;
    };
    // The token after the lone "%" is still used; then the rest is copied as plain text.
    const Case cases[] = {
        {"sale", "sale"},  // " off" is no key
        {"tail", "100%"},  // an empty token is a percent sign
        {"param", "Left: 91"},  // the digits go in as an index, then again as text
        {"price", "Price EURcur"},
        {"after", "after"},  // " more" is no key
    };
    // After a lone percent sign, an unresolvable token makes the whole lookup return the key,
    // while a resolvable one is inserted and then copied again as text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        log.lines.clear();
        EXPECT_EQ(store.GetText(c.key, "9"), c.expected);
        // Each string logs exactly one line, quoting its key and its stored text without
        // substitution.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Error: non-matched percent escape found in string " + std::string(c.key) + ", '" +
                                    store.GetTexts().at(c.key) + "'");
    }
}

TEST_F(StringStoreTest, LaterDefinitionsWin) {
    ASSERT_TRUE(Merge("<strings>"
                      "<table><row><id>a</id><text>first</text></row><row><id>b</id><text>kept</text></row>"
                      "<row><id>a</id><text>second</text></row></table>"
                      "<table><row><id>a</id><text>third</text></row></table>"
                      "</strings>"));
    // Within one document, a later row and a later table both replace earlier text for the same
    // id.
    EXPECT_EQ(store.GetText("a"), "third");
    ASSERT_TRUE(Merge(Table({{"a", "fourth"}, {"c", "new"}})));
    EXPECT_EQ(store.GetText("a"), "fourth");
    EXPECT_EQ(store.GetText("b"), "kept");
    EXPECT_EQ(store.GetText("c"), "new");
    // Three distinct ids remain after both merges.
    EXPECT_EQ(store.Count(), 3u);

    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    // After Clear, every lookup returns its key.
    EXPECT_EQ(store.GetText("a"), "a");
}

TEST_F(StringStoreTest, OnlyAFirstTextChildIsContent) {
    ASSERT_TRUE(Merge("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<!-- comment before the root -->\n"
                      "<strings version=\"2\">\n"
                      "  <row><id>outside</id><text>not in a table</text></row>\n"
                      "  <table name=\"t\">\n"
                      "    <row><id></id><text>empty id</text></row>\n"
                      "    <row><text>no id</text></row>\n"
                      "    <row><id>   </id><text>blank id</text></row>\n"
                      "    <row><id><!--c-->commented</id><text>comment first</text></row>\n"
                      "    <row><id><b>bold</b></id><text>element first</text></row>\n"
                      "    <row lang=\"en\"><note>skip</note><id>plain</id><text>ok</text></row>\n"
                      "    <row><id>no_text</id></row>\n"
                      "    <row><id>element_text</id><text><b>x</b>y</text></row>\n"
                      "    <row><id>comment_text</id><text><!--c-->y</text></row>\n"
                      "    <row><id>split</id><text>a<b/>b</text></row>\n"
                      "    <row><id>entities</id><text>&lt;b&gt; &amp; &quot;q&quot; &apos;&#233;&#x263A;</text></row>"
                      "    <row><id>cdata</id><text><![CDATA[<raw> &amp;]]></text></row>\n"
                      "    <row><id>spaces</id><text>  two  spaces\n  next line </text></row>\n"
                      "    <row><id>a &amp; b</id><text>entity key</text></row>\n"
                      "  </table>\n"
                      "</strings>\n"));
    // Only nine rows survive. Dropped are the row outside a table, rows with an empty, missing or
    // whitespace-only id, and ids whose first child is a comment or an element. Extra children
    // before the id and attributes on a row are ignored.
    const std::map<std::string, std::string, std::less<>> expected = {
        {"plain", "ok"},
        {"no_text", ""},
        {"element_text", ""},
        {"comment_text", ""},
        {"split", "a"},
        {"entities", "<b> & \"q\" '\xC3\xA9\xE2\x98\xBA"},
        {"cdata", "<raw> &amp;"},
        {"spaces", "  two  spaces\n  next line "},
        {"a & b", "entity key"},
    };
    // If a text's first child is an element or a comment, the text is empty, and only the first
    // text node of mixed content counts. Entities and character references are decoded, CDATA
    // stays raw and whitespace is kept exactly.
    EXPECT_EQ(store.GetTexts(), expected);
    EXPECT_EQ(store.GetText("element_text"), "");  // a key with an empty text is found
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StringStoreTest, BrokenDocumentsMergeNothing) {
    // This earlier entry shows that a failed merge keeps what was already loaded.
    ASSERT_TRUE(Merge(Table({{"a", "before"}})));
    struct Case {
        std::string xml;
        std::string line;
    };
    // Plain prose, an unclosed root and an empty string fail to parse. A different root name, or
    // the right name in another letter case, fails the root check instead.
    const Case cases[] = {
        {"not xml at all", "Error: can't parse test.xml"},
        {"<strings><table><row><id>a</id><text>after</text></row></table>", "Error: can't parse test.xml"},
        {"", "Error: can't parse test.xml"},
        {"<other><table><row><id>a</id><text>after</text></row></table></other>",
         "Error: root element 'strings' not found test.xml"},
        {"<Strings/>", "Error: root element 'strings' not found test.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        log.lines.clear();
        EXPECT_FALSE(Merge(c.xml));
        // Each failure logs exactly one line and merges nothing, not even the rows under a wrong
        // root.
        EXPECT_EQ(log.lines, Lines{c.line});
    }
    EXPECT_EQ(store.GetText("a"), "before");
    // An empty root element is a valid document.
    EXPECT_TRUE(Merge("<strings/>"));
}

TEST_F(StringStoreTest, WithoutAFileManagerNothingLoads) {
    // This fixture owns no vk_FileManager, so LoadTable fails and logs its own line, with ".xml"
    // added to the path.
    ASSERT_EQ(GetFileManager(), nullptr);
    EXPECT_FALSE(store.LoadTable("assets/strings/a"));
    EXPECT_EQ(log.lines, Lines{"Error: can't load assets/strings/a.xml"});
}

// A game folder with string tables as the working directory.
class StringTableFilesTest : public StringStoreTest {
protected:
    // The base fixture's log and store are built first. Both tables define "shared", so the order
    // in which they load decides its text.
    StringTableFilesTest() {
        Write("a", Table({{"shared", "from a"}, {"only_a", "A"}}));
        Write("b", Table({{"shared", "from b"}, {"only_b", "B"}}));
    }
    void Write(const std::string& name, const std::string& bytes) const {
        folder.Write("assets/strings/" + name + ".xml", bytes);
    }
    // LoadTables takes the list of table paths from the configuration and loads each one in turn.
    void LoadConfig(const std::string& json) {
        config.LoadFromText(json);
        store.LoadTables(config);
    }

    TempGameFolder folder;
    vk_FileManager files;
    vk_Config config;
};

TEST_F(StringTableFilesTest, LoadsTablesAndTheLastLoadedWins) {
    EXPECT_TRUE(store.LoadTable("assets/strings/a"));
    EXPECT_TRUE(store.LoadTable("assets/strings/b"));
    EXPECT_EQ(store.GetText("shared"), "from b");
    EXPECT_EQ(store.GetText("only_a"), "A");
    EXPECT_TRUE(store.LoadTable("assets/strings/a"));
    // Loading a table again reapplies its rows, so the table loaded most recently decides
    // "shared", while entries only the other table defines remain.
    EXPECT_EQ(store.GetText("shared"), "from a");
    EXPECT_EQ(store.GetText("only_b"), "B");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StringTableFilesTest, LoadErrorsNameTheTable) {
    Write("bad", "<strings><table>");
    Write("rootless", "<table/>");
    Write("empty", "");  // an empty file counts as absent
    struct Case {
        const char* path;
        Lines lines;
    };
    // A missing or empty file gives the file manager's not-found line followed by the store's own
    // line. Parse and root errors give only the store's line.
    const Case cases[] = {
        {"assets/strings/missing",
         {"Error: file not found assets/strings/missing.xml.", "Error: can't load assets/strings/missing.xml"}},
        {"assets/strings/empty",
         {"Error: file not found assets/strings/empty.xml.", "Error: can't load assets/strings/empty.xml"}},
        {"assets/strings/bad", {"Error: can't parse assets/strings/bad.xml"}},
        {"assets/strings/rootless", {"Error: root element 'strings' not found assets/strings/rootless.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.lines.clear();
        EXPECT_FALSE(store.LoadTable(c.path));
        EXPECT_EQ(log.lines, c.lines);
    }

    log.lines.clear();
    {
        vk_QuietFiles quiet(files);
        EXPECT_FALSE(store.LoadTable("assets/strings/missing"));
    }
    // Quiet mode silences only the file manager, so the store still logs its failure.
    EXPECT_EQ(log.lines, Lines{"Error: can't load assets/strings/missing.xml"});
    // None of the failed loads adds any entry.
    EXPECT_EQ(store.Count(), 0u);
}

TEST_F(StringTableFilesTest, ConfigurationListsTablesInOrder) {
    LoadConfig(R"({"Varnok":{"strings":["assets/strings/b","assets/strings/a"]}})");
    // Tables load in array order, so "a", listed last, decides "shared".
    EXPECT_EQ(store.GetText("shared"), "from a");
    EXPECT_EQ(store.GetText("only_b"), "B");
    EXPECT_TRUE(log.lines.empty());

    store.Clear();
    LoadConfig(R"({"Varnok":{"strings":["assets/strings/a","assets/strings/b"]}})");
    EXPECT_EQ(store.GetText("shared"), "from b");
}

TEST_F(StringTableFilesTest, ConfigurationWithoutAnArrayLoadsNothing) {
    // A string, an object with numeric keys, a missing list and an empty configuration each load
    // no table.
    const char* configs[] = {
        R"({"Varnok":{"strings":"assets/strings/a"}})",
        R"({"Varnok":{"strings":{"0":"assets/strings/a"}}})",
        R"({"Varnok":{}})",
        R"({})",
    };
    for (const char* json : configs) {
        SCOPED_TRACE(json);
        LoadConfig(json);
        EXPECT_EQ(store.Count(), 0u);
    }
    // None of these cases logs an error.
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace

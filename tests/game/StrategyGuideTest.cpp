// The strategy guide read into the table its scripts show.

#include <gtest/gtest.h>

#include "game/StrategyGuide.h"
#include "../script/ScriptTestSupport.h"
#include "GameWorld.h"

namespace {

// Parses the XML text directly under the name guide.xml and renders the table with Describe, so
// each case compares one string.
std::string Guide(const std::string& xml) { return Describe(vg_ParseStrategyGuide(xml, "guide.xml").get()); }

TEST(StrategyGuideTest, AGuideFileBecomesTheTable) {
    GameWorld world;
    // The guide is written into the world's folder so that vg_ReadStrategyGuide below reads it by
    // path, as a game would.
    world.folder.Write("assets/guide/guide.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<xml>
  <toc><h2>Contents</h2><ul><li>The attic</li><li>The cellar</li></ul></toc>
  <guide>
    <chapter>
      <h2>The attic</h2>
      <page>
        <img position="1" src="guide/attic_1"/>
        <img position="3" src="guide/attic_2"/>
        <ul><li>Find the key.</li><li>Open the lock.</li><li>Go through the door.</li></ul>
      </page>
      <page><ul><li>Only text</li></ul></page>
    </chapter>
    <chapter><h2>The cellar</h2><page><img position="2" src="guide/cellar"/></page></chapter>
  </guide>
</xml>)");
    // A page's list items are joined into one text with &nl& between them, image positions become
    // integers, a page without a list has no text key, and the toc's items are gathered under
    // chapters.
    EXPECT_EQ(Describe(vg_ReadStrategyGuide("assets/guide/guide.xml").get()),
              "{chapters=["
              "{header=s:The attic, pages=["
              "{images=[{position=i:1, src=s:guide/attic_1}, {position=i:3, src=s:guide/attic_2}], "
              "text=s:Find the key.&nl&Open the lock.&nl&Go through the door.}, "
              "{images=[], text=s:Only text}]}, "
              "{header=s:The cellar, pages=[{images=[{position=i:2, src=s:guide/cellar}]}]}], "
              "toc={chapters=[s:The attic, s:The cellar], header=s:Contents}}");
    EXPECT_TRUE(world.log.lines.empty());
}

TEST(StrategyGuideTest, OddGuidesReadAsFarAsTheyGo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<book><toc><h2>x</h2></toc></book>", "{chapters=[], toc={}}"},
        {"<xml/>", "{chapters=[], toc={}}"},
        // No contents first: the guide in second place is still read.
        {"<xml><intro/><guide><chapter><h2>One</h2></chapter></guide></xml>",
         "{chapters=[{header=s:One, pages=[]}], toc={}}"},
        {"<xml><toc><h2>Only contents</h2></toc></xml>", "{chapters=[], toc={header=s:Only contents}}"},
        // Elements of other names are skipped; a later list replaces an earlier one.
        {"<xml><toc><ul><li>a</li></ul><p/><ul><li>b</li><li>c</li></ul></toc><guide><note/></guide></xml>",
         "{chapters=[], toc={chapters=[s:b, s:c]}}"},
        // The marker follows every item that is not the list's last child.
        {"<xml><toc/><guide><chapter><page><ul><li>a</li><li>b</li><hr/></ul></page></chapter></guide></xml>",
         "{chapters=[{pages=[{images=[], text=s:a&nl&b&nl&}]}], toc={}}"},
        // Missing texts and attributes read as empty.
        {"<xml><toc><h2/><ul><li/><li><b>bold</b></li></ul></toc><guide><chapter><page><img/></page></chapter>"
         "</guide></xml>",
         "{chapters=[{pages=[{images=[{position=i:0, src=s:}]}]}], toc={chapters=[s:, s:], header=s:}}"},
        {"<xml><toc/><guide><chapter><page><img position='x7' src='p'/></page></chapter></guide></xml>",
         "{chapters=[{pages=[{images=[{position=i:0, src=s:p}]}]}], toc={}}"},
    };
    // Collects every log line written during the loop; none of these odd guides may log anything.
    LogCapture log;
    for (const auto& [xml, table] : cases) EXPECT_EQ(Guide(xml), table) << xml;
    EXPECT_TRUE(log.lines.empty());
}

TEST(StrategyGuideTest, AGuideThatDoesNotParseIsTheEmptyTableAndOneLineAMissingOneIsNothing) {
    GameWorld world;
    // The unclosed guide element makes the file malformed.
    world.folder.Write("assets/broken.xml", "<xml><toc><h2>Contents</h2></toc><guide>");
    const std::unique_ptr<vk_DataTable> broken = vg_ReadStrategyGuide("assets/broken.xml");
    ASSERT_NE(broken, nullptr);
    // A malformed file still yields a non-null table with empty chapters and toc, plus one error
    // line.
    EXPECT_EQ(Describe(broken.get()), "{chapters=[], toc={}}");
    EXPECT_EQ(world.Lines("Error: the strategy guide assets/broken.xml is not well-formed XML"), 1);
    // A missing file yields nullptr instead and logs a not-found line, so two lines are logged in
    // all.
    EXPECT_EQ(vg_ReadStrategyGuide("assets/missing.xml"), nullptr);
    EXPECT_EQ(world.Lines("Error: file not found assets/missing.xml."), 1);
    EXPECT_EQ(world.log.lines.size(), 2u);
    // An empty file and a stray NUL are parse errors like any other.
    EXPECT_EQ(Guide(std::string("<xml>\0</xml>", 12)), "{chapters=[], toc={}}");
    EXPECT_EQ(Guide(""), "{chapters=[], toc={}}");
}

}  // namespace

// The profile store: the list, the current profile, ids and each profile's save.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/Profiles.h"
#include "script/ScriptHost.h"
#include "support/FakeScriptHost.h"
#include "../script/ScriptTestSupport.h"
#include "GameWorld.h"

namespace {

namespace fs = std::filesystem;

// Reads names by index through GetName, the same path the scripts use.
std::vector<std::string> Names(const vg_Profiles& profiles) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < profiles.GetCount(); ++i) names.push_back(profiles.GetName(i));
    return names;
}

// Reads ids through the entries, which scripts cannot see.
std::vector<std::string> Ids(const vg_Profiles& profiles) {
    std::vector<std::string> ids;
    for (const vg_Profiles::Entry& entry : profiles.GetEntries()) ids.push_back(entry.id);
    return ids;
}

// Every file in the save folder, by name.
std::set<std::string> SaveFiles(const GameWorld& world) {
    std::set<std::string> names;
    // The walk is recursive, so files in subfolders are counted too, named relative to the save
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(world.SaveFolder()))
        names.insert(fs::relative(entry.path(), world.SaveFolder()).string());
    return names;
}

TEST(ProfilesTest, IdsCountOnFromTheLargestNumber) {
    GameWorld world;
    vg_Profiles profiles;
    // A newly constructed store is the one GetProfiles() returns.
    EXPECT_EQ(GetProfiles(), &profiles);
    EXPECT_EQ(profiles.GetCurrent(), -1);
    EXPECT_EQ(profiles.GetCurrentName(), "vg_noprofiles");
    for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(profiles.AddProfile(name));
    EXPECT_FALSE(profiles.AddProfile("B"));
    EXPECT_EQ(Ids(profiles), (std::vector<std::string>{"p_000000", "p_000001", "p_000002"}));
    profiles.DeleteProfile("B");
    EXPECT_TRUE(profiles.AddProfile("D"));
    // Deleting p_000001 leaves a gap that is not reused: D gets one more than the largest id left,
    // 2 + 1 = 3.
    EXPECT_EQ(Ids(profiles), (std::vector<std::string>{"p_000000", "p_000002", "p_000003"}));
    EXPECT_EQ(profiles.GetCurrent(), -1);  // adding selects nothing
    // An index past the end gives an empty name, while -2 gives "vg_error".
    EXPECT_EQ(profiles.GetName(5), "");
    EXPECT_EQ(profiles.GetName(-2), "vg_error");
}

TEST(ProfilesTest, DeletingKeepsTheSamePlayerCurrent) {
    GameWorld world;
    // The tests that save construct a script host before the store.
    FakeScriptHost host;
    vg_Profiles profiles;
    for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) profiles.AddProfile(name);
    profiles.SelectProfile("Dee");
    profiles.SaveProfiles();
    ASSERT_EQ(profiles.GetCurrent(), 3);

    // Ann is listed before Dee, so Dee's index drops from 3 to 2 while the current player stays
    // the same.
    profiles.DeleteProfile("Ann");  // listed before the current one
    EXPECT_EQ(profiles.GetCurrentName(), "Dee");
    EXPECT_EQ(profiles.GetCurrent(), 2);
    profiles.DeleteProfile("Bob");
    EXPECT_EQ(profiles.GetCurrentName(), "Dee");
    profiles.DeleteProfile("Nobody");
    EXPECT_EQ(profiles.GetCurrentName(), "Dee");
    // A fresh store reads the list from disk and finds Dee current, so each deletion wrote the
    // list.
    EXPECT_EQ(vg_Profiles().GetCurrentName(), "Dee");  // as written with the deletion

    profiles.DeleteProfile("Dee");  // the current one: the first left becomes current
    EXPECT_EQ(profiles.GetCurrent(), 0);
    EXPECT_EQ(profiles.GetCurrentName(), "Cid");
    profiles.SelectProfile("Cid");
    // Deleting the last profile leaves nothing current (-1) and the name "vg_noprofiles".
    profiles.DeleteProfile("Cid");
    EXPECT_EQ(profiles.GetCurrent(), -1);
    EXPECT_EQ(profiles.GetCurrentName(), "vg_noprofiles");
}

TEST(ProfilesTest, DeletingRemovesOnlyThatProfilesSave) {
    GameWorld world;
    FakeScriptHost host;
    vg_Profiles profiles;
    // Each profile is selected and saved in turn, so each gets its own save file named by its id.
    for (const char* name : {"Ann", "Bob"}) {
        profiles.AddProfile(name);
        profiles.SelectProfile(name);
        profiles.SaveProfiles();
    }
    ASSERT_TRUE(world.SaveExists("p_000000.json"));
    ASSERT_TRUE(world.SaveExists("p_000001.json"));
    profiles.DeleteProfile("Ann");
    EXPECT_FALSE(world.SaveExists("p_000000.json"));
    EXPECT_TRUE(world.SaveExists("p_000001.json"));
}

// Names are the player's bytes: never part of a file name, kept exactly.
TEST(ProfilesTest, AnyNameSurvivesASaveAndALoad) {
    GameWorld world;
    FakeScriptHost host;
    // The names include path characters, a NUL byte, exactly the 256-byte maximum and a single
    // space. Each must come back byte for byte.
    const std::vector<std::string> names = {"Jürgen",        "日本語", "../../../etc/passwd", "a/b\\c",
                                            "con:*?\"<>|",   "p_000001", std::string("nul\0byte", 8),
                                            std::string(256, 'x'), " "};
    {
        vg_Profiles profiles;
        for (const std::string& name : names) EXPECT_TRUE(profiles.AddProfile(name)) << name;
        profiles.SelectProfile("a/b\\c");
        profiles.SaveProfiles();
    }
    // The list holds the names in Base64 of their UTF-8 bytes.
    EXPECT_NE(world.ReadSave("profile_list.json").find("\"SsO8cmdlbg==\""), std::string::npos);
    // Only the list and the current profile's save exist. "a/b\\c" is the fourth name, so its id
    // is p_000003, and no name became a file name.
    EXPECT_EQ(SaveFiles(world), (std::set<std::string>{"profile_list.json", "p_000003.json"}));

    vg_Profiles profiles;
    EXPECT_EQ(Names(profiles), names);
    EXPECT_EQ(profiles.GetCurrentName(), "a/b\\c");
    // Nine names take ids p_000000 to p_000008.
    EXPECT_EQ(Ids(profiles).back(), "p_000008");
}

TEST(ProfilesTest, EmptyAndOverlongNamesAreRefused) {
    GameWorld world;
    vg_Profiles profiles;
    EXPECT_FALSE(profiles.AddProfile(""));
    // The limit is maxNameLength bytes, so one byte more is refused just like the empty name. Each
    // refusal logs one line.
    EXPECT_FALSE(profiles.AddProfile(std::string(vg_Profiles::maxNameLength + 1, 'y')));
    EXPECT_EQ(world.Lines("Error: a profile name must hold 1 to 256 bytes"), 2);
    EXPECT_EQ(profiles.GetCount(), 0);
}

TEST(ProfilesTest, ManyProfilesKeepTheirOrderAndIds) {
    GameWorld world;
    {
        vg_Profiles profiles;
        for (int i = 0; i < 1500; ++i) ASSERT_TRUE(profiles.AddProfile("player " + std::to_string(i)));
        profiles.SelectProfile("player 1234");
        // SaveProfileList alone keeps both the order and the current player.
        profiles.SaveProfileList();
    }
    vg_Profiles profiles;
    ASSERT_EQ(profiles.GetCount(), 1500);
    EXPECT_EQ(profiles.GetName(777), "player 777");
    // Ids stay six digits, with zero padding, up to 1499.
    EXPECT_EQ(profiles.GetEntries()[1499].id, "p_001499");
    EXPECT_EQ(profiles.GetCurrentName(), "player 1234");
}

TEST(ProfilesTest, TheCheatProfileInAnyLetterCase) {
    GameWorld world;
    vg_Profiles profiles;
    for (const char* name : {"Gulvosk", "GULVOSK", "gUlVoSk", "Gulvosk2", "Gulvos", "Ann"}) profiles.AddProfile(name);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Gulvosk", true}, {"GULVOSK", true}, {"gUlVoSk", true}, {"Gulvosk2", false}, {"Gulvos", false}, {"Ann", false}};
    for (const auto& [name, cheater] : cases) {
        profiles.SelectProfile(name);
        EXPECT_EQ(profiles.IsCheater(), cheater) << name;
    }
    // A fresh store here has nothing current, so it is not a cheater.
    EXPECT_FALSE(vg_Profiles().IsCheater());  // no profile current
}

// Lists as a player, a crash or a hand edit could leave them.
TEST(ProfilesTest, ListsAreReadByTheirRules) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
        int32_t current;
        // current -2 marks a damaged list, which must also be kept as a .bad copy. A null list
        // means no file is written at all.
        const char* logged;  // a line that must be logged once, or ""
    };
    const std::string ann = R"({"id": "p_000000", "name": "QW5u"})";
    const std::string bob = R"({"id": "p_000001", "name": "Qm9i"})";
    // An out-of-range current falls back to 0. A missing current gives -1. Ids that could name
    // another file, entries missing an id or a name, and a repeated id are all skipped. The
    // current index then moves so the same player stays current, or falls to 0 when the current
    // entry itself was skipped.
    const std::vector<Case> cases = {
        {nullptr, {}, -1, "No save/profile_list.json yet"},
        {R"({"current": 7, "profiles": [ANN, BOB]})", {"Ann", "Bob"}, 0, ""},
        {R"({"current": 1, "profiles": [ANN, BOB]})", {"Ann", "Bob"}, 1, ""},
        {R"({"profiles": [ANN, BOB]})", {"Ann", "Bob"}, -1, ""},
        {R"({"current": 0})", {}, 0, ""},
        {R"({"current": 0, "profiles": [{"id": "p_000004", "name": "QW5=bg=="}]})", {"An"}, 0, ""},
        {R"([ANN])", {}, -2, "save/profile_list.json is damaged, it is kept as save/profile_list.json.bad"},
        {R"({"current": 0, "profiles": [ANN)", {}, -2, "save/profile_list.json is damaged"},
        // Ids that could name another file are skipped; the current player stays current.
        {R"({"current": 2, "profiles": [{"id": "../../x", "name": "WA=="}, ANN, BOB]})", {"Ann", "Bob"}, 1,
         "lists the profile id '../../x', which is not a profile id"},
        {R"({"current": 1, "profiles": [ANN, {"id": "p_1/../../y"}, BOB]})", {"Ann", "Bob"}, 0,
         "'p_1/../../y', which is not a profile id"},
        {R"({"current": 0, "profiles": [{"id": "p_0000000001"}, {"name": "WA=="}, ANN]})", {"Ann"}, 0,
         "'p_0000000001', which is not a profile id"},
        {R"({"current": 1, "profiles": [ANN, {"id": "p_000000", "name": "WA=="}]})", {"Ann"}, 0,
         "'p_000000', which is listed twice"},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so no file carries over from the case before.
        GameWorld world;
        std::string list = c.list ? c.list : "";
        for (auto [token, entry] : {std::pair{"ANN", ann}, std::pair{"BOB", bob}})
            for (size_t at; (at = list.find(token)) != std::string::npos;) list.replace(at, 3, entry);
        if (c.list) world.WriteSave("profile_list.json", list);
        vg_Profiles profiles;
        EXPECT_EQ(Names(profiles), c.names) << list;
        EXPECT_EQ(profiles.GetCurrent(), c.current) << list;
        // An empty `logged` means no line is checked for that case.
        if (*c.logged) {
            EXPECT_EQ(world.Lines(c.logged), 1) << list;
        }
        if (c.current == -2) {
            EXPECT_EQ(profiles.GetCurrentName(), "vg_error");
            EXPECT_EQ(world.ReadSave("profile_list.json.bad"), list);
            // A damaged list is only copied aside; the original stays until the scripts save.
            EXPECT_EQ(world.ReadSave("profile_list.json"), list);  // nothing is written until the scripts save
            profiles.AddProfile("Eve");
            profiles.SaveProfileList();
            // Eve was added without being selected, so the rewritten list reads back whole with
            // nothing current.
            EXPECT_EQ(vg_Profiles().GetCurrent(), -1);  // a list written again is whole
        }
    }
}

TEST(ProfilesTest, ANewProfileNeverTakesTheNumberOfAnUnlistedSave) {
    GameWorld world;
    // The damaged list lists nothing, yet save files p_000000 and p_000001 exist on disk.
    world.WriteSave("profile_list.json", "{\"current\": 0, \"profiles\": [");  // damaged
    world.WriteSave("p_000000.json", "0000000000000294abc");
    world.WriteSave("p_000001.json", "0000000000000294abc");
    vg_Profiles profiles;
    ASSERT_EQ(profiles.GetCurrent(), -2);
    EXPECT_TRUE(profiles.AddProfile("Eve"));
    // The new id skips past the numbers already taken by save files, so it cannot overwrite them.
    EXPECT_EQ(Ids(profiles), std::vector<std::string>{"p_000002"});
}

class ProfileSaveTest : public ::testing::Test {
protected:
    void Lua(const std::string& code) { RunLua(host, code); }
    std::string Value(const std::string& expression) { return Describe(Evaluate(host, expression).get()); }

    GameWorld world;
    // A real script host is used so that vg_global can be set and read from Lua.
    vk_ScriptHost host;
    vg_Profiles profiles;
};

TEST_F(ProfileSaveTest, GameDataGoesThroughTheCurrentProfilesSave) {
    profiles.AddProfile("Ann");
    profiles.AddProfile("Bob");
    EXPECT_FALSE(profiles.LoadCurrentProfile());  // no profile current
    profiles.SelectProfile("Bob");
    // Bob was never saved, so the load fails without logging anything about his file.
    EXPECT_FALSE(profiles.LoadCurrentProfile());  // never saved: nothing, quietly
    EXPECT_EQ(world.Lines("p_000001"), 0);

    Lua("vg_global = {room = 'cellar', found = {'key', 'star'}, lock = {open = true}}");
    profiles.SaveProfiles();
    const std::string save = world.ReadSave("p_000001.json");
    // A save is a 16-digit checksum header followed by the JSON document, with the game data under
    // profile.game_data.
    EXPECT_EQ(save.substr(16, 26), R"({"profile":{"game_data":{")");
    EXPECT_EQ(save.substr(0, 16).find_first_not_of("0123456789"), std::string::npos);  // the checksum header

    Lua("vg_global = {room = 'attic'}");
    EXPECT_TRUE(profiles.LoadCurrentProfile());
    // The load replaces vg_global with the saved table, undoing the 'attic' assignment.
    EXPECT_EQ(Value("vg_global"), "{found=[s:key, s:star], lock={open=b:1}, room=s:cellar}");
}

TEST_F(ProfileSaveTest, ADamagedSaveIsKeptAsideAndLeavesTheGameDataAlone) {
    profiles.AddProfile("Ann");
    profiles.SelectProfile("Ann");
    Lua("vg_global = {room = 'cellar'}");
    profiles.SaveProfiles();
    std::string save = world.ReadSave("p_000000.json");
    // Flipping one bit near the end breaks the checksum without changing the file's length.
    save[save.size() - 3] ^= 1;  // one bit of the payload
    world.WriteSave("p_000000.json", save);

    Lua("vg_global = {room = 'attic'}");
    // A failed load leaves vg_global as it was, and the damaged file is kept beside the original
    // as .bad.
    EXPECT_FALSE(profiles.LoadCurrentProfile());
    EXPECT_EQ(Value("vg_global.room"), "s:attic");
    EXPECT_EQ(world.Lines("save/p_000000.json is damaged, it is kept as save/p_000000.json.bad"), 1);
    EXPECT_EQ(world.ReadSave("p_000000.json.bad"), save);

    // These two files pass the check but do not hold game data. Both loads fail, and only the
    // second logs "holds no game data".
    world.WriteSave("p_000000.json", "0000000000000294abc");  // whole, but no document
    EXPECT_FALSE(profiles.LoadCurrentProfile());
    world.WriteSave("p_000000.json", "0000000000000520{\"a\":1}");  // a document without game data
    EXPECT_FALSE(profiles.LoadCurrentProfile());
    EXPECT_EQ(world.Lines("save/p_000000.json holds no game data"), 1);
    EXPECT_EQ(Value("vg_global.room"), "s:attic");
}

}  // namespace

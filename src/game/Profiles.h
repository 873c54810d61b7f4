#pragma once
// The player profiles: a named list with one current profile, kept in
// "save/profile_list.json", and each profile's saved game ("save/" + id +
// ".json", checksummed), which holds the scripts' global table "vg_global".
//
// A profile's files are named by its id ("p_" and digits) alone, never by the
// player's name, so no name can reach a file outside the save folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class vk_Data;

class vg_Profiles {
public:
    struct Entry {
        std::string id;    // "p_%06d"
        std::string name;  // the player's name in UTF-8
    };

    // Names longer than this are refused by AddProfile.
    static constexpr size_t maxNameLength = 256;

    // Reads the profile list. The new store becomes the one GetProfiles() answers.
    vg_Profiles();
    ~vg_Profiles();
    vg_Profiles(const vg_Profiles&) = delete;
    vg_Profiles& operator=(const vg_Profiles&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(profiles.size()); }
    // The name at `index`; "vg_noprofiles" for -1, "vg_error" for -2 (the list
    // could not be read), "" for any other index out of range.
    std::string GetName(int32_t index) const;
    std::string GetCurrentName() const { return GetName(current); }
    // Index of the current profile, -1 without one, -2 when the list was damaged.
    int32_t GetCurrent() const { return current; }
    // The current profile is the cheat profile (its name in any letter case).
    bool IsCheater() const;
    // The first profile of exactly that name becomes current; no such profile
    // changes nothing. A new current player starts with a fresh, empty game
    // data table: what the scripts held belongs to the player before.
    void SelectProfile(const std::string& name);
    // Appends a profile with a new id; false for a name already listed, an
    // empty one or one longer than maxNameLength. Nothing is selected or written.
    bool AddProfile(const std::string& name);
    // Removes the first profile of that name, writes the list and deletes its
    // save. When it was the current one, the next current player starts with
    // fresh game data, as with SelectProfile.
    void DeleteProfile(const std::string& name);
    // Sets "vg_global" from the current profile's save; false when there is
    // none or it is damaged (the scripts' data then stays as it was).
    bool LoadCurrentProfile();
    // Writes the list, then the current profile's save from "vg_global".
    void SaveProfiles();
    void SaveProfileList();

    // The scripts' game data belongs to one player: the one it was loaded or
    // saved for, or the one who was current when it was set to a fresh table
    // (a level does so as it starts, and changing players does).
    //
    // Tells the store that "vg_global" was just set to a fresh, empty table.
    void GameDataReset();
    // The save a level makes as it goes: the list, and the game data into its
    // own player's save, only when it holds something. An empty table is what
    // a level's start left, not progress, and never replaces a player's save;
    // data never goes into another player's save, nor into a deleted one's.
    void SaveOnLevelExit();
    // The id of the player the game data belongs to; empty for nobody.
    const std::string& GetGameDataOwner() const { return dataOwner; }

    const std::vector<Entry>& GetEntries() const { return profiles; }

private:
    void LoadList();
    const Entry* CurrentEntry() const;
    const Entry* EntryWithId(const std::string& id) const;
    // Makes `index` current; a change of player gives fresh game data.
    void MakeCurrent(int32_t index);
    void WriteGameData(const Entry& entry, const vk_Data* gameData);

    std::vector<Entry> profiles;
    int32_t current = -1;
    std::string dataOwner;
};

// The newest living profile store, or null outside its lifetime.
vg_Profiles* GetProfiles();

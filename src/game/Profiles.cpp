/*
 * Keeps the list of player profiles, which profile is current, and whose game data the scripts
 * hold. The constructor reads save/profile_list.json, where each entry has a "p_" id and a
 * base64-encoded name, and registers itself as the object GetProfiles returns. A profile's
 * progress lives in save/<id>.json under profile.game_data and moves between that file and the
 * script global "vg_global". dataOwner records which profile that global belongs to, and
 * SaveOnLevelExit writes only to that profile, skipping an empty global.
 */
#include "game/Profiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "assets/FileManager.h"
#include "foundation/Config.h"
#include "foundation/Log.h"
#include "foundation/ScriptHostInterface.h"
#include "game/StoreFile.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object.
vg_Profiles* g_profiles = nullptr;

constexpr const char* listPath = "save/profile_list.json";
constexpr const char* cheatProfile = "gulvosk";
// Ids carry at most this many digits, so that the next number always fits an int32.
constexpr size_t maxIdDigits = 9;
constexpr int32_t largestNumber = 999999999;

// The standard base64 alphabet: a symbol's index is its 6-bit value.
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each 3 bytes become 4 symbols; a last group of 1 or 2 bytes gives 2 or 3 symbols padded with '='
// to 4. E.g. 5 bytes give 8 symbols, the last of them '='.
std::string EncodeBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= count ? base64Alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Returns a symbol's 6-bit value, e.g. 'a' is 26 and '0' is 52. It returns -1 for '=' and any
// other byte, which stops the decoder.
int Base64Value(char symbol) {
    if (symbol >= 'A' && symbol <= 'Z') return symbol - 'A';
    if (symbol >= 'a' && symbol <= 'z') return symbol - 'a' + 26;
    if (symbol >= '0' && symbol <= '9') return symbol - '0' + 52;
    if (symbol == '+') return 62;
    if (symbol == '/') return 63;
    return -1;
}

// Symbols up to the first "=" or foreign byte; every four give three bytes, a
// final two or three give one or two.
std::string DecodeBase64(const std::string& text) {
    std::string out;
    uint32_t group = 0;
    int symbols = 0;
    for (char symbol : text) {
        const int value = Base64Value(symbol);
        if (value < 0) break;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++symbols == 4) {
            out += static_cast<char>(group >> 16 & 255);
            out += static_cast<char>(group >> 8 & 255);
            out += static_cast<char>(group & 255);
            group = 0;
            symbols = 0;
        }
    }
    // A leftover of 2 symbols (12 bits) is shifted up to 24 bits and gives one byte; 3 symbols (18
    // bits) give two. A single leftover symbol holds less than a byte and is dropped.
    if (symbols >= 2) {
        group <<= 6 * (4 - symbols);
        out += static_cast<char>(group >> 16 & 255);
        if (symbols == 3) out += static_cast<char>(group >> 8 & 255);
    }
    return out;
}

// "p_" and one to nine digits: nothing else may name a file in the save folder.
bool IsProfileId(const std::string& id) {
    // E.g. "p_7" and "p_000007" pass, while "p_" and "p_1234567890" do not.
    if (id.size() < 3 || id.size() > 2 + maxIdDigits || id.compare(0, 2, "p_") != 0) return false;
    return std::all_of(id.begin() + 2, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SavePath(const vg_Profiles::Entry& entry) { return "save/" + entry.id + ".json"; }

std::string IdOf(int32_t number) {
    char id[16];
    // Zero-padded to six digits: 7 gives "p_000007" and 1234567 gives "p_1234567"; the 16-byte
    // buffer holds the nine-digit maximum.
    std::snprintf(id, sizeof id, "p_%06d", number);
    return id;
}

}  // namespace

vg_Profiles* GetProfiles() { return g_profiles; }

vg_Profiles::vg_Profiles() {
    LoadList();
    // The data the scripts start with belongs to the listed current profile, if there is one.
    if (const Entry* entry = CurrentEntry()) dataOwner = entry->id;
    g_profiles = this;
}

vg_Profiles::~vg_Profiles() {
    if (g_profiles == this) g_profiles = nullptr;
}

void vg_Profiles::LoadList() {
    profiles.clear();
    // -1 means no current profile, and it is the result when there is no file manager or no list
    // file yet.
    current = -1;
    const vk_FileManager* files = GetFileManager();
    if (!files) return;
    if (files->Exists(listPath) != vk_FileStatus::Ok) {
        LogMessage("No %s yet: there are no profiles.", listPath);
        return;
    }
    vg_StoreRead outcome;
    const std::unique_ptr<vk_Data> document = vg_ReadStoreDocument(
        listPath, vk_FileEncoding::Plain, "no profile can be chosen until the list is saved again", outcome);
    if (!document) {
        // -2 marks a list that could not be read; GetName reports it, and the next SaveProfileList
        // writes it as -1.
        current = -2;
        return;
    }

    // A list without "current" has no current profile yet.
    int32_t listed = -1;
    document->AsTable()->GetValue("current", listed);
    int32_t kept = listed;  // the listed index among the entries kept
    bool currentSkipped = false;
    const vk_Data* items = document->Find("profiles");
    const vk_DataArray* array = items ? items->AsArray() : nullptr;
    const uint32_t count = array ? array->Count() : 0;
    // An entry that is not a table keeps an empty id and is skipped, just like a malformed or
    // repeated id.
    for (uint32_t index = 0; index < count; ++index) {
        const vk_DataTable* item = array->At(index)->AsTable();
        Entry entry;
        std::string encodedName;
        if (item) {
            item->GetValue("id", entry.id);
            item->GetValue("name", encodedName);
        }
        const bool repeated = std::any_of(profiles.begin(), profiles.end(),
                                          [&](const Entry& other) { return other.id == entry.id; });
        if (!IsProfileId(entry.id) || repeated) {
            LogMessage("Error: %s lists the profile id '%.64s', which is %s; that profile is skipped.", listPath,
                       entry.id.c_str(), repeated ? "listed twice" : "not a profile id");
            // Skipping shifts the stored index. E.g. listed 2 with entry 0 skipped gives kept 1,
            // so the same profile stays current; skipping entry 2 itself loses the current
            // profile.
            if (static_cast<int32_t>(index) == listed) currentSkipped = true;
            if (static_cast<int32_t>(index) < listed) --kept;
            continue;
        }
        entry.name = DecodeBase64(encodedName);
        profiles.push_back(std::move(entry));
    }
    // A skipped current falls back to the first kept profile, or to -1 when none is kept. An index
    // past the kept entries falls back to 0 when any are kept, and a listed -1 stays -1.
    current = currentSkipped ? (profiles.empty() ? -1 : 0) : kept;
    if (current >= GetCount() && !profiles.empty()) current = 0;
}

std::string vg_Profiles::GetName(int32_t index) const {
    if (index >= 0 && index < GetCount()) return profiles[static_cast<size_t>(index)].name;
    // The sentinel indexes have fixed names: -1 for no current profile and -2 for an unreadable
    // list. Any other out-of-range index gives an empty string.
    if (index == -1) return "vg_noprofiles";
    if (index == -2) return "vg_error";
    return {};
}

bool vg_Profiles::IsCheater() const {
    std::string name = GetCurrentName();
    // Compared in lower case, so the cheat profile's name matches in any capitalisation.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == cheatProfile;
}

const vg_Profiles::Entry* vg_Profiles::CurrentEntry() const {
    return current >= 0 && current < GetCount() ? &profiles[static_cast<size_t>(current)] : nullptr;
}

const vg_Profiles::Entry* vg_Profiles::EntryWithId(const std::string& id) const {
    for (const Entry& entry : profiles)
        if (entry.id == id) return &entry;
    return nullptr;
}

void vg_Profiles::SelectProfile(const std::string& name) {
    for (size_t index = 0; index < profiles.size(); ++index) {
        if (profiles[index].name == name) {
            // The first profile with that name becomes current; an unknown name changes nothing.
            MakeCurrent(static_cast<int32_t>(index));
            return;
        }
    }
}

void vg_Profiles::MakeCurrent(int32_t index) {
    const Entry* before = CurrentEntry();
    const std::string previous = before ? before->id : std::string();
    current = index;
    const Entry* now = CurrentEntry();
    // Selecting the same player again, even at another index, keeps the scripts' data.
    if (now && now->id == previous) return;
    // Another player: the data the scripts held was the previous player's and
    // must not end up in this one's save.
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->SetGlobal(vk_DataTable(), "vg_global");
    GameDataReset();
}

void vg_Profiles::GameDataReset() {
    const Entry* entry = CurrentEntry();
    dataOwner = entry ? entry->id : std::string();
}

bool vg_Profiles::AddProfile(const std::string& name) {
    // Names are counted in bytes. An empty name or one longer than maxNameLength is refused with a
    // log entry; a name already in the list returns false without one.
    if (name.empty() || name.size() > maxNameLength) {
        LogMessage("Error: a profile name must hold 1 to %zu bytes; the name '%.64s' (%zu bytes) is refused.",
                   maxNameLength, name.c_str(), name.size());
        return false;
    }
    for (const Entry& entry : profiles)
        if (entry.name == name) return false;

    int32_t number = 0;
    if (!profiles.empty()) {
        int32_t largest = 0;
        // The next number is one past the largest in use, not the lowest free one: ids p_000000
        // and p_000004 give 5, and an empty list starts at 0.
        for (const Entry& entry : profiles) largest = std::max(largest, vk_Atoi(entry.id.substr(2)));
        if (largest >= largestNumber) {
            LogMessage("Error: no profile number is left for the profile '%.64s'.", name.c_str());
            return false;
        }
        number = largest + 1;
    }
    // A save no listed profile names (its list was damaged and set aside) is
    // still someone's progress: a new profile never takes its number.
    const vk_FileManager* files = GetFileManager();
    Entry entry{IdOf(number), name};
    // E.g. if save/p_000005.json exists but no listed profile names it, the new profile gets
    // p_000006.
    while (files && files->Exists(SavePath(entry)) == vk_FileStatus::Ok && number < largestNumber)
        entry.id = IdOf(++number);
    profiles.push_back(std::move(entry));
    return true;
}

void vg_Profiles::DeleteProfile(const std::string& name) {
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const Entry& entry) { return entry.name == name; });
    if (found == profiles.end()) return;
    const int32_t index = static_cast<int32_t>(found - profiles.begin());
    const Entry removed = std::move(*found);
    profiles.erase(found);
    // The player who was current stays current: a profile listed before it
    // moves it one place up.
    if (index == current) {
        // Clearing current first makes MakeCurrent see no previous player, so deleting the current
        // profile resets the scripts' data. The first remaining profile, or none, becomes current.
        current = -1;
        MakeCurrent(profiles.empty() ? -1 : 0);
    } else if (index < current) {
        --current;
    }
    SaveProfileList();
    if (vk_FileManager* files = GetFileManager()) files->Remove(SavePath(removed));
}

bool vg_Profiles::LoadCurrentProfile() {
    const Entry* entry = CurrentEntry();
    if (!entry) return false;
    // Asked for, the data the scripts hold is this player's from now on, even
    // when there is no save yet or it was damaged (a damaged save is kept aside).
    dataOwner = entry->id;
    const std::string path = SavePath(*entry);
    vg_StoreRead outcome;
    const std::unique_ptr<vk_Data> document =
        vg_ReadStoreDocument(path, vk_FileEncoding::Checked, "the game data stays as it was", outcome);
    // A missing or unreadable file, or a document without profile.game_data, returns false and
    // leaves vg_global as it was.
    if (!document) return false;
    const vk_Data* gameData = FindPath(document.get(), "profile.game_data");
    if (!gameData) {
        LogMessage("Error: %s holds no game data; the game data stays as it was.", path.c_str());
        return false;
    }
    vk_ScriptHostInterface* host = GetScriptHost();
    if (!host) return false;
    host->SetGlobal(*gameData, "vg_global");
    return true;
}

void vg_Profiles::SaveProfiles() {
    SaveProfileList();
    const Entry* entry = CurrentEntry();
    vk_ScriptHostInterface* host = GetScriptHost();
    if (!entry || !host) return;
    // Saving the current profile also makes it the owner of the scripts' data, so a later
    // level-exit save writes there too.
    dataOwner = entry->id;
    const std::unique_ptr<vk_Data> gameData = host->GetGlobal("vg_global");
    WriteGameData(*entry, gameData.get());
}

void vg_Profiles::SaveOnLevelExit() {
    SaveProfileList();
    const Entry* owner = EntryWithId(dataOwner);
    vk_ScriptHostInterface* host = GetScriptHost();
    if (!owner || !host) return;
    const std::unique_ptr<vk_Data> gameData = host->GetGlobal("vg_global");
    const vk_DataTable* table = gameData ? gameData->AsTable() : nullptr;
    // An empty or non-table global is not written, so a player's save is not replaced by a freshly
    // reset table.
    if (!table || table->Count() == 0) return;
    WriteGameData(*owner, gameData.get());
}

void vg_Profiles::WriteGameData(const Entry& entry, const vk_Data* gameData) {
    vk_FileManager* files = GetFileManager();
    if (!files) return;
    vk_DataTable document;
    // A missing global is saved as an empty vk_Data value under profile.game_data, the path
    // LoadCurrentProfile reads.
    document.NewTable("profile")->Set("game_data", gameData ? gameData->Clone() : std::make_unique<vk_Data>());
    files->SaveDocument(SavePath(entry), document, vk_FileEncoding::Checked, true);
}

void vg_Profiles::SaveProfileList() {
    vk_FileManager* files = GetFileManager();
    if (!files) return;
    vk_DataTable document;
    // A list read as damaged (-2) is whole once written again: it must not
    // come back as damaged at the next start.
    document.SetValue("current", current >= 0 ? current : -1);
    vk_DataArray* array = document.NewArray("profiles");
    for (const Entry& entry : profiles) {
        vk_DataTable* item = array->PushTable();
        item->SetValue("id", entry.id);
        // Names are stored base64-encoded; ids are written as they are.
        item->SetValue("name", EncodeBase64(entry.name));
    }
    files->SaveDocument(listPath, document, vk_FileEncoding::Plain, true);
}

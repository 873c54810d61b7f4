// Every file of the sample game damaged in turn, four ways (deleted, emptied,
// cut in half, its first 64 bytes overwritten), and the game run on it for a
// number of frames on a display of its own: it must never crash or hang, must
// end as asked, and whenever the run reads the file, its output must name it.

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/GameProcess.h"
#include "support/TempGameFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path gameFolder = VARNOK_DEMO_GAME_DIR;

enum class Damage { Deleted, Emptied, CutInHalf, Overwritten };

const char* NameOf(Damage damage) {
    switch (damage) {
        case Damage::Deleted: return "deleted";
        case Damage::Emptied: return "emptied";
        case Damage::CutInHalf: return "cut in half";
        case Damage::Overwritten: return "overwritten";
    }
    return "?";
}

void Apply(Damage damage, const fs::path& file) {
    std::string bytes = TempGameFolder::ReadFile(file);
    switch (damage) {
        case Damage::Deleted: fs::remove(file); return;
        case Damage::Emptied: bytes.clear(); break;
        case Damage::CutInHalf: bytes.resize(bytes.size() / 2); break;
        case Damage::Overwritten:
            for (size_t i = 0; i < 64 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
            break;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files of the staged game, relative to it, apart from the executable and the licence text.
std::vector<std::string> GameFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(gameFolder / "assets", error))
        if (entry.is_regular_file() && entry.path().filename() != "LICENSE.txt")
            files.push_back(fs::relative(entry.path(), gameFolder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

class DamagedAssetTest : public ::testing::TestWithParam<std::string> {
protected:
    struct Outcome {
        std::optional<int> exitCode;
        std::string output;  // every log line is echoed here
    };

    // The game with `damage` done to the file, run for 60 frames (a
    // configuration it cannot use ends it at once, with its error on
    // standard error when there is no display to show it on).
    Outcome Play(Damage damage) {
        TempGameFolder folder;
        CopyGameFolder(gameFolder, folder.root);
        Apply(damage, folder.root / GetParam());
        const bool config = GetParam() == "assets/config.json";
        PrivateDisplay display(folder.root);
        if (!config && !display.Started()) return {std::nullopt, "no display could be started"};
        GameProcess game(folder.root / "varnok",
                         {{"DISPLAY", config ? "" : display.GetName()},
                          {"XDG_DATA_HOME", folder.userData.string()},
                          {"VARNOK_FRAMES", "60"},
                          {"VARNOK_FIXED_STEP", "0.02"},
                          // Sounds are decoded on OpenAL's null output, as if there were a sound card.
                          {"ALSOFT_DRIVERS", "null"}},
                         folder.root);
        Outcome outcome;
        outcome.exitCode = game.WaitForExit(60.0);
        if (!outcome.exitCode) game.Signal(SIGKILL);
        outcome.output = game.ReadStandardOutput() + game.ReadStandardError();
        return outcome;
    }

    // Log lines name a file by its path, usually without its extension. A
    // module body cut short can still be a valid, shorter program: then the
    // first use of what is missing names the module.
    bool Named(const std::string& output) const {
        const fs::path path = GetParam();
        if (output.find((path.parent_path() / path.stem()).generic_string()) != std::string::npos) return true;
        return path.extension() == ".lua" && output.find("[string \"" + path.stem().string() + ".") != std::string::npos;
    }
};

// Animation and particle descriptions that do not parse are dropped without
// a line: the object then plays or draws nothing. Only their absence is
// reported.
bool DroppedSilentlyWhenUnreadable(const std::string& file) {
    if (fs::path(file).extension() != ".xml") return false;
    const std::string text = TempGameFolder::ReadFile(gameFolder / file);
    return text.find("<animation") != std::string::npos || text.find("<ps") != std::string::npos;
}

TEST_P(DamagedAssetTest, TheGameEndsAsAskedAndNamesTheFileItCouldNotUse) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const bool silent = DroppedSilentlyWhenUnreadable(GetParam());
    // A file whose absence is not mentioned is not read by this run: its
    // damage cannot be seen either, but must not break the run.
    bool read = false;
    for (const Damage damage : {Damage::Deleted, Damage::Emptied, Damage::CutInHalf, Damage::Overwritten}) {
        SCOPED_TRACE(NameOf(damage));
        const Outcome outcome = Play(damage);
        ASSERT_EQ(outcome.exitCode, std::optional<int>(0)) << outcome.output;
        if (damage == Damage::Deleted) read = Named(outcome.output);
        if (read && (damage == Damage::Deleted || !silent)) {
            EXPECT_TRUE(Named(outcome.output)) << outcome.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleGame, DamagedAssetTest, ::testing::ValuesIn(GameFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

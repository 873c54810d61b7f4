// A thousand impatient players: the sample game played by the random player
// (recordings made from a seed, replayed), each run on a display of its own,
// and judged after every run: it ended by itself with 0, no sanitizer or
// script error showed, every save reads back whole, and what the attic's
// counter said is what the player's progress holds. Runs are killed in the
// middle of the game too, and the next start must find every file whole.
//
// make test plays a short form; make soak plays for VARNOK_SOAK_MINUTES
// minutes (with the sanitizer build's game when VARNOK_RANDOM_GAME names it)
// and measures the game's memory over a long run and over many level
// switches. A failing run names its seed and start level; VARNOK_RANDOM_SEED
// plays that one run again.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/GameProcess.h"
#include "foundation/Data.h"
#include "foundation/JsonParser.h"
#include "support/RandomPlayer.h"
#include "support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;
using Action = vk_RandomAction;

fs::path GameFolder() {
    const char* chosen = std::getenv("VARNOK_RANDOM_GAME");
    return chosen && *chosen ? fs::path(chosen) : fs::path(VARNOK_DEMO_GAME_DIR);
}

const char* const kLevels[] = {"assets/levels/intro", "assets/levels/menu", "assets/levels/attic",
                               "assets/levels/study"};

// The sample game's short goal steps, where its buttons and things stand on
// the 1024 x 768 canvas (the window shows it one to one).
std::map<std::string, vk_RandomGoal> SampleGoals() {
    auto clicks = [](std::initializer_list<std::pair<float, float>> points, int wait) {
        std::vector<Action> actions;
        for (const auto& [x, y] : points) {
            actions.push_back(Action::Click(x, y));
            actions.push_back(Action::Wait(wait));
        }
        return actions;
    };
    std::vector<vk_RandomGoal> goals = {
        {"skip the intro", clicks({{512, 300}}, 40)},
        {"new player",
         {Action::Click(512, 366), Action::Wait(30), Action::Type(u"Zo\u00e9 \u0141"), Action::Key(13),
          Action::Wait(60)}},
        {"players", clicks({{512, 432}, {512, 310}, {512, 356}}, 20)},
        {"settings", clicks({{512, 498}, {282, 310}, {742, 356}, {512, 402}, {512, 540}}, 15)},
        {"guide", clicks({{512, 564}, {512, 669}, {512, 669}}, 20)},
        {"continue", clicks({{512, 300}}, 60)},
        {"key to the padlock", {Action::Drag(230, 575, 808, 475, 12), Action::Wait(30)}},
        {"key into the bag", clicks({{230, 575}}, 60)},
        {"attic things", clicks({{182, 182}, {962, 152}, {522, 344}, {120, 560}}, 12)},
        {"door", clicks({{722, 500}}, 60)},
        {"stair", clicks({{944, 250}}, 60)},
        {"hint", clicks({{150, 734}}, 90)},
        {"study things", clicks({{190, 334}, {446, 274}, {650, 444}, {560, 652}, {128, 566}, {948, 474}}, 20)},
        {"pause", {Action::Key(27), Action::Wait(20), Action::Click(512, 330), Action::Wait(10)}},
        {"pause to the menu", {Action::Key(27), Action::Wait(20), Action::Click(512, 400), Action::Wait(60)}},
    };
    std::vector<Action> closeUp = clicks({{300, 465}}, 20);
    closeUp.push_back(Action::Wheel(512, 384, 2));
    closeUp.push_back(Action::Drag(600, 400, 400, 300, 10));
    closeUp.push_back(Action::Wait(10));
    closeUp.push_back(Action::Click(512, 720));
    goals.push_back({"close-up", closeUp});
    std::map<std::string, vk_RandomGoal> byName;
    for (vk_RandomGoal& goal : goals) byName[goal.name] = std::move(goal);
    return byName;
}

// The story a run from `level` follows between its random stretches: the
// way a player goes on from there, so that a short run reaches every screen.
std::vector<vk_RandomGoal> StoryFrom(const std::string& level) {
    static const std::map<std::string, std::vector<const char*>> stories = {
        {"assets/levels/intro",
         {"skip the intro", "new player", "settings", "guide", "key into the bag", "key to the padlock", "door",
          "hint", "close-up", "study things", "stair", "pause to the menu", "players"}},
        {"assets/levels/menu",
         {"new player", "players", "guide", "settings", "attic things", "key to the padlock", "door", "study things",
          "pause to the menu", "continue"}},
        {"assets/levels/attic",
         {"attic things", "key into the bag", "pause", "key to the padlock", "door", "hint", "close-up", "stair",
          "pause to the menu", "new player"}},
        {"assets/levels/study",
         {"hint", "close-up", "study things", "stair", "key to the padlock", "door", "pause to the menu", "guide"}},
    };
    const std::map<std::string, vk_RandomGoal> goals = SampleGoals();
    // The level takes clicks once its loading screen has gone.
    std::vector<vk_RandomGoal> story = {{"wait for the level", {Action::Wait(40)}}};
    for (const char* name : stories.at(level)) story.push_back(goals.at(name));
    return story;
}

// The states of the game a run may reach, as its log tells them.
const std::pair<const char*, const char*> kStates[] = {
    {"intro", "intro playing"},        {"menu", "menu ready"},
    {"new player", "new player "},     {"players", "menu profiles"},
    {"settings", "menu settings"},     {"guide", "menu guide"},
    {"attic", "attic ready"},          {"bag", "key flies into the bag"},
    {"padlock", "lock opened"},        {"door", "down to the study"},
    {"study", "study ready"},          {"hint", "hint study_"},
    {"task panel", "task done "},      {"close-up", "close-up open"},
    {"back up", "up to the attic"},    {"pause", "pause open"},
    {"ending", "ending ready"},
};

// Log lines that mean a fault of the engine or of the game's scripts.
const char* const kFaults[] = {"lua error", "AddressSanitizer", "runtime error:", "LeakSanitizer", "is damaged"};

std::string ReadText(const fs::path& path) { return TempGameFolder::ReadFile(path); }

int Count(const std::string& text, const std::string& what) {
    int found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
}

// The last "counter: Found N of 12" of a log, or nothing.
std::optional<std::string> LastAtticCounter(const std::string& log) {
    const size_t at = log.rfind("\ncounter: Found ");
    if (at == std::string::npos) return std::nullopt;
    return log.substr(at + 1, log.find('\n', at + 1) - at - 1);
}

// How many of the attic's things the current player's stored progress holds
// (nothing without a current player or stored progress): read as the game
// reads its stores, a profile file after its 16-digit check.
std::optional<int> StoredAtticFinds(const fs::path& saveFolder) {
    const std::string listText = ReadText(saveFolder / "profile_list.json");
    const std::unique_ptr<vk_Data> list = vk_JsonParser().Parse(listText);
    const vk_DataTable* listTable = list ? list->AsTable() : nullptr;
    int32_t current = -1;
    if (!listTable || !listTable->GetValue("current", current) || current < 0) return std::nullopt;
    const vk_Data* profiles = list->Find("profiles");
    const vk_DataArray* array = profiles ? profiles->AsArray() : nullptr;
    if (!array || static_cast<uint32_t>(current) >= array->Count()) return std::nullopt;
    const vk_DataTable* entry = array->At(static_cast<uint32_t>(current))->AsTable();
    std::string id;
    if (!entry || !entry->GetValue("id", id)) return std::nullopt;
    const std::string text = ReadText(saveFolder / (id + ".json"));
    if (text.size() < 16) return std::nullopt;
    const std::unique_ptr<vk_Data> profile = vk_JsonParser().Parse(std::string_view(text).substr(16));
    const vk_Data* data = profile ? profile->Find("profile") : nullptr;
    for (const char* key : {"game_data", "attic", "found"}) data = data ? data->Find(key) : nullptr;
    const vk_DataTable* found = data ? data->AsTable() : nullptr;
    return found ? std::optional<int>(static_cast<int>(found->Count())) : std::nullopt;
}

// The number N of the attic's counter line "counter: Found N of M".
std::optional<int> CounterFinds(const std::string& line) {
    int found = 0, of = 0;
    if (std::sscanf(line.c_str(), "counter: Found %d of %d", &found, &of) != 2) return std::nullopt;
    return found;
}

struct RunResult {
    std::string label;  // seed and start level
    std::vector<std::string> problems;
    std::map<std::string, int> states;
    int events = 0;
};

class RandomRun {
public:
    RandomRun(uint64_t seed, const std::string& level, int32_t frames)
        : seed(seed), level(level), frames(frames) {}

    // Plays the run to its end, or, with `killAt`, kills the game with
    // SIGKILL once its log has that many lines (so at a moment of the run's
    // own choosing whatever the machine's speed).
    RunResult Play(std::optional<int> killAt = std::nullopt) {
        vk_RandomPlayOptions options;
        options.seed = seed;
        options.frames = frames;
        options.hotSpots = vk_HotSpotsOfModules(GameFolder() / "assets");
        options.goals = StoryFrom(level);
        options.inOrder = true;
        options.goalShare = 0.35f;
        return Play(options, killAt);
    }

    RunResult Play(const vk_RandomPlayOptions& options, std::optional<int> killAt = std::nullopt) {
        RunResult result;
        result.label = "seed " + std::to_string(seed) + " from " + level;
        vk_RandomPlaySummary summary;
        const fs::path recording = folder.root / "run.txt";
        folder.Write("run.txt", vk_MakeRandomRecording(options, &summary));
        result.events = summary.events;

        PrivateDisplay display(folder.root);
        if (!display.Started()) {
            result.problems.push_back("no display could be started");
            return result;
        }
        {
            GameProcess game(GameFolder() / "varnok",
                             {{"DISPLAY", display.GetName()},
                              {"XDG_DATA_HOME", folder.userData.string()},
                              {"VARNOK_REPLAY", recording.string()},
                              {"VARNOK_START_LEVEL", level}},
                             folder.root);
            if (!game.Started()) {
                result.problems.push_back("the game did not start");
                return result;
            }
            if (watch) watch(game.GetPid());
            if (killAt) {
                const fs::path log = SaveFolder() / "logfile.txt";
                for (int wait = 0; wait < 1200 && game.WaitForExit(0.0) == std::nullopt; ++wait) {  // up to 2 min
                    if (Count(ReadText(log), "\n") >= *killAt) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                game.Signal(SIGKILL);
                game.WaitForExit(20.0);
                // What the game had saved when it was killed: the next start
                // must come back with at least that.
                savedFinds = StoredAtticFinds(SaveFolder());
            } else {
                // A replay runs as fast as the game can draw, which is no faster than
                // real time where most frames are full of snow and particles (the
                // ten-minute run of the memory check, 36000 frames, took 13 minutes
                // on an idle machine): three times the frames' real time is allowed.
                const std::optional<int> code = game.WaitForExit(std::max(300.0, 120.0 + 0.05 * frames));
                if (code != std::optional<int>(0))
                    result.problems.push_back("it ended with " + (code ? std::to_string(*code) : std::string("no code")) +
                                              ": " + game.ReadStandardError().substr(0, 2000));
            }
            const std::string errors = game.ReadStandardError();
            for (const char* fault : kFaults)
                if (errors.find(fault) != std::string::npos)
                    result.problems.push_back(std::string("standard error holds \"") + fault + "\": " + errors.substr(0, 2000));
        }
        const std::string log = ReadText(SaveFolder() / "logfile.txt");
        // A game that found another copy on its display ends at once without a
        // word: every run has a display of its own, and must have written a log.
        if (log.find("GetApplicationInfo") == std::string::npos)
            result.problems.push_back("the run wrote no log of its own");
        for (const char* fault : kFaults)
            if (!killAt && log.find(fault) != std::string::npos)
                result.problems.push_back(std::string("the log holds \"") + fault + "\"");
        for (const auto& [state, line] : kStates) result.states[state] = Count(log, line);

        CheckTheNextStart(log, killAt.has_value(), result, display);
        return result;
    }

    fs::path SaveFolder() const { return folder.userData / "Varnok Sample Works" / "The Lantern House"; }

    // Called with the game's process while it runs (it returns when the game has ended).
    std::function<void(pid_t)> watch;

private:
    // The next start reads every file whole; when the player's progress was
    // kept, the attic counts what its counter last said.
    void CheckTheNextStart(const std::string& runLog, bool killed, RunResult& result, const PrivateDisplay& display) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(SaveFolder(), error))
            if (entry.path().extension() == ".bad")
                result.problems.push_back("a file was set aside as damaged: " + entry.path().filename().string());
        fs::create_directories(folder.root / "next", error);
        GameProcess next(GameFolder() / "varnok",
                         {{"DISPLAY", display.GetName()},
                          {"XDG_DATA_HOME", folder.userData.string()},
                          {"VARNOK_FRAMES", "30"},
                          {"VARNOK_FIXED_STEP", "0.02"},
                          {"VARNOK_START_LEVEL", "assets/levels/attic"}},
                         folder.root / "next");
        if (next.WaitForExit(120.0) != std::optional<int>(0)) {
            result.problems.push_back("the next start did not end with 0: " + next.ReadStandardError().substr(0, 2000));
            return;
        }
        const std::string log = ReadText(SaveFolder() / "logfile.txt");
        for (const char* fault : kFaults)
            if (log.find(fault) != std::string::npos)
                result.problems.push_back(std::string("the next start's log holds \"") + fault + "\"");
        // The counter and the stored progress agree when the run ended in the
        // attic with the player it started the attic with, and saved for them.
        const std::string list = ReadText(SaveFolder() / "profile_list.json");
        const bool player = list.find("\"current\":-1") == std::string::npos && !list.empty();
        const size_t lastAttic = runLog.rfind("attic ready");
        const bool endedInAttic = lastAttic != std::string::npos &&
                                  runLog.find("study ready", lastAttic) == std::string::npos &&
                                  runLog.find("menu ready", lastAttic) == std::string::npos &&
                                  runLog.find("ending", lastAttic) == std::string::npos;
        const std::optional<std::string> shown = LastAtticCounter(runLog);
        const std::optional<std::string> kept = LastAtticCounter(log);
        if (!killed && player && endedInAttic && shown && kept && *shown != *kept)
            result.problems.push_back("the attic said \"" + *shown + "\" but the progress holds \"" + *kept + "\"");
        // A kill loses at most what was not saved yet.
        const std::optional<int> keptFinds = kept ? CounterFinds(*kept) : std::nullopt;
        if (killed && savedFinds && (!keptFinds || *keptFinds < *savedFinds))
            result.problems.push_back("the player had saved " + std::to_string(*savedFinds) +
                                      " things of the attic, but the next start counts \"" +
                                      (kept ? *kept : std::string("nothing")) + "\"");
    }

    uint64_t seed;
    std::string level;
    int32_t frames;
    TempGameFolder folder;
    std::optional<int> savedFinds;  // a killed run's stored progress at the kill
};

// Runs `count` jobs on two workers, each job on a display of its own.
template <typename Job>
std::vector<RunResult> RunAll(int count, Job job) {
    std::vector<RunResult> results(static_cast<size_t>(count));
    std::mutex lock;
    int next = 0;
    auto worker = [&] {
        for (;;) {
            int index = 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (next >= count) return;
                index = next++;
            }
            results[static_cast<size_t>(index)] = job(index);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    return results;
}

void Report(const std::vector<RunResult>& results) {
    std::map<std::string, int> reached;
    int events = 0;
    for (const RunResult& result : results) {
        events += result.events;
        for (const auto& [state, times] : result.states) reached[state] += times;
        for (const std::string& problem : result.problems) ADD_FAILURE() << result.label << ": " << problem;
    }
    std::ostringstream text;
    text << results.size() << " runs, " << events << " input events; states reached:";
    for (const auto& [state, line] : kStates) text << " " << state << " " << reached[state] << ",";
    std::cout << text.str() << "\n";
    testing::Test::RecordProperty("coverage", text.str());
}

bool HaveXvfb() { return fs::exists("/usr/bin/Xvfb"); }

TEST(RandomPlayTest, ShortRandomRunsFromEveryLevelKeepEveryInvariantAndReachEveryScreen) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(fs::exists(GameFolder() / "varnok")) << "the sample game is not staged";
    if (const char* only = std::getenv("VARNOK_RANDOM_SEED")) {
        const uint64_t seed = std::strtoull(only, nullptr, 10);
        RandomRun run(seed, kLevels[seed % std::size(kLevels)], 1200);
        Report({run.Play()});
        return;
    }
    constexpr int runs = 8;  // two seeds from each level
    const std::vector<RunResult> results = RunAll(runs, [](int index) {
        const auto seed = static_cast<uint64_t>(index + 1);
        return RandomRun(seed, kLevels[seed % std::size(kLevels)], 1200).Play();
    });
    Report(results);
    std::map<std::string, int> reached;
    for (const RunResult& result : results)
        for (const auto& [state, times] : result.states) reached[state] += times;
    for (const auto& [state, line] : kStates) {
        if (std::string(state) == "ending") continue;  // the whole game in a short run is luck
        EXPECT_GT(reached[state], 0) << "no run reached " << state;
    }
}

// Runs killed at a moment of their seed's choosing, while players are made,
// settings changed and progress saved: the next start finds every settings,
// list and save file whole.
TEST(RandomPlayTest, AGameKilledInTheMiddleOfPlayLeavesEveryFileWhole) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    constexpr int runs = 4;
    Report(RunAll(runs, [](int index) {
        const auto seed = static_cast<uint64_t>(100 + index);
        const int killAt = 12 + static_cast<int>(seed * 7 % 40);
        return RandomRun(seed, kLevels[1 + seed % 3], 6000).Play(killAt);
    }));
}

// ---- the long form (make soak) ----------------------------------------------------------

std::optional<double> SoakMinutes() {
    const char* minutes = std::getenv("VARNOK_SOAK_MINUTES");
    if (!minutes || !*minutes) return std::nullopt;
    return std::strtod(minutes, nullptr);
}

// Random runs of 6,000 frames from every level, two at a time, until the
// time is up; every invariant after every run.
TEST(RandomPlayTest, SoakPlaysUntilTheTimeIsUp) {
    const std::optional<double> minutes = SoakMinutes();
    if (!minutes) GTEST_SKIP() << "the long form runs with make soak (VARNOK_SOAK_MINUTES)";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int64_t>(*minutes * 60));
    std::vector<RunResult> all;
    for (uint64_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
        const std::vector<RunResult> results = RunAll(2, [round](int index) {
            const uint64_t seed = 1000 + round * 2 + static_cast<uint64_t>(index);
            return RandomRun(seed, kLevels[seed % std::size(kLevels)], 6000).Play();
        });
        all.insert(all.end(), results.begin(), results.end());
    }
    Report(all);
}

// The game's resident memory, sampled every half second while it runs.
struct MemorySamples {
    std::vector<long> kilobytes;
    void Watch(pid_t pid) {
        const fs::path status = "/proc/" + std::to_string(pid) + "/status";
        for (;;) {
            std::ifstream in(status);
            std::string line;
            long rss = -1;
            while (std::getline(in, line))
                if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10);
            if (rss < 0) return;  // the game has ended
            kilobytes.push_back(rss);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // The growth from a tenth into the run to the highest of its last tenth.
    double Growth() const {
        if (kilobytes.size() < 20) return 0.0;
        const size_t tenth = kilobytes.size() / 10;
        const long after = *std::max_element(kilobytes.end() - static_cast<long>(tenth), kilobytes.end());
        return static_cast<double>(after - kilobytes[tenth]) / static_cast<double>(kilobytes[tenth]);
    }
};

// Ten minutes of random play, and a hundred level switches in a row: the
// memory a tenth into the run grows by less than 5 % to its end. Measured on
// the regular build (the sanitizers keep freed memory aside on purpose).
TEST(RandomPlayTest, MemoryStaysFlatOverALongRunAndManyLevelSwitches) {
    if (!SoakMinutes()) GTEST_SKIP() << "the long form runs with make soak (VARNOK_SOAK_MINUTES)";
    setenv("VARNOK_RANDOM_GAME", VARNOK_DEMO_GAME_DIR, 1);
    MemorySamples played;
    {
        RandomRun run(7, "assets/levels/attic", 36000);  // ten minutes of the game's time
        std::thread watcher;
        run.watch = [&](pid_t pid) { watcher = std::thread([&played, pid] { played.Watch(pid); }); };
        const RunResult result = run.Play();
        if (watcher.joinable()) watcher.join();
        Report({result});
    }
    MemorySamples switched;
    {
        const std::map<std::string, vk_RandomGoal> goals = SampleGoals();
        vk_RandomPlayOptions options;
        options.seed = 8;
        options.frames = 8200;
        options.inOrder = true;
        options.goalShare = 1.0f;  // only the story: out to the menu and back in, fifty times
        options.goals = {{"wait", {Action::Wait(40)}}, goals.at("new player")};
        for (int i = 0; i < 50; ++i) {
            options.goals.push_back(goals.at("pause to the menu"));
            options.goals.push_back(goals.at("continue"));
        }
        RandomRun run(8, "assets/levels/menu", options.frames);
        std::thread watcher;
        run.watch = [&](pid_t pid) { watcher = std::thread([&switched, pid] { switched.Watch(pid); }); };
        const RunResult result = run.Play(options);
        if (watcher.joinable()) watcher.join();
        Report({result});
        EXPECT_GE(result.states.at("attic"), 50) << "the level switches did not happen";
    }
    ASSERT_FALSE(played.kilobytes.empty() || switched.kilobytes.empty());
    std::cout << "memory: random play " << played.kilobytes.front() << " to " << played.kilobytes.back()
              << " kB, growth " << played.Growth() * 100 << " %; level switches " << switched.kilobytes.front()
              << " to " << switched.kilobytes.back() << " kB, growth " << switched.Growth() * 100 << " %\n";
    EXPECT_LT(played.Growth(), 0.05);
    EXPECT_LT(switched.Growth(), 0.05);
}

}  // namespace

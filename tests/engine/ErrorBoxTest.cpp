// Message boxes wait for a person. A run that nobody attends must never wait
// on one: its text goes to standard error and the run carries on as it would
// after the box was closed.

#include <gtest/gtest.h>

#include <string>

#include "engine/Varnok_Impl.h"
#include "support/FakeWindowSystem.h"

namespace {

// The text holds a line break, so the checks below show that the whole text, break included,
// reaches standard error with one newline added at the end.
const std::string corrupted = "Game assets is corrupted.\nPlease reinstall the game to fix the problem.";

// Each case sets one switch on an otherwise default vk_Automation. The table expects a frame
// limit, a fixed step or a replay to make a run unattended. Recording, a screenshot, a start
// level, a watch or no switch at all leave it attended.
TEST(Unattended, OnlyRunsThatEndOrStepByThemselvesAreUnattended) {
    struct Case {
        const char* what;
        vk_Automation switches;
        bool unattended;
    };
    vk_Automation frames, step, replay, record, screenshot, level, watch;
    frames.frameLimit = 60;
    step.fixedStep = 0.0166667f;
    replay.replayPath = "bug.txt";
    record.recordPath = "bug.txt";
    screenshot.screenshotPath = "end.png";
    level.startLevel = "assets/levels/study";
    watch.watch = true;
    for (const Case& c : {Case{"no switch", {}, false}, Case{"VARNOK_FRAMES", frames, true},
                          Case{"VARNOK_FIXED_STEP", step, true}, Case{"VARNOK_REPLAY", replay, true},
                          Case{"VARNOK_RECORD", record, false}, Case{"VARNOK_SCREENSHOT", screenshot, false},
                          Case{"VARNOK_START_LEVEL", level, false}, Case{"VARNOK_WATCH", watch, false}}) {
        // Names the switch, so a failing case says which one it was.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.switches.IsUnattended(), c.unattended);
    }
}

// With default settings the fake records the box as title, colon, text, and standard error stays
// empty.
TEST(ErrorBox, AnAttendedRunShowsTheBoxAndSaysNothingElse) {
    FakeWindowSystem window;
    testing::internal::CaptureStderr();
    window.ShowErrorBox(corrupted, "Loading Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(window.errorBoxes, std::vector<std::string>{"Loading Error: " + corrupted});
}

TEST(ErrorBox, AnUnattendedRunOrOneWithoutADisplayWritesTheTextToStandardError) {
    // Two cases reach the same output for different reasons: an unattended run that could show
    // boxes, and an attended run on a fake that cannot show any.
    for (const bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "unattended" : "no display");
        FakeWindowSystem window;
        window.SetUnattended(unattended);
        // noBoxes is set only in the attended case, so each case has exactly one reason to skip
        // the box.
        window.noBoxes = !unattended;
        testing::internal::CaptureStderr();
        window.ShowErrorBox(corrupted, "Loading Error");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), corrupted + "\n");
        EXPECT_TRUE(window.errorBoxes.empty());
    }
}

}  // namespace

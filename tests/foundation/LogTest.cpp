/*
 * Checks LogMessage, which formats its arguments printf-style, hands the whole line to the
 * mediator's subscribers, where LogCapture collects it, and echoes it to standard output with a
 * newline. The tests cover a 5000-character argument that must arrive uncut, a subscriber that
 * logs from inside a delivery, and logging with no mediator at all.
 */
#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "support/LogCapture.h"

namespace {

TEST(LogTest, LinesAreFormattedWholeBroadcastAndEchoed) {
    LogCapture log;
    const std::string longText(5000, 'k');
    ::testing::internal::CaptureStdout();
    LogMessage("Error: %s (%d) %s", "short", 42, longText.c_str());
    const std::string echoed = ::testing::internal::GetCapturedStdout();

    const std::string expected = "Error: short (42) " + longText;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], expected);
    EXPECT_EQ(echoed, expected + "\n");
}

TEST(LogTest, ASubscriberThatLogsCausesANestedLineFirst) {
    LogCapture log;
    struct Nester : vk_Listener {
        void OnMessage(const vk_MessageId&, vk_DataTable* payload) override {
            std::string text;
            payload->GetValue("message", text);
            // Only "outer" causes a new line, so the nested call does not trigger another.
            if (text == "outer") LogMessage("inner");
        }
    } nester;
    GetMediator()->Subscribe(msg::Command_EditorShowLogMesage, &nester);
    ::testing::internal::CaptureStdout();
    LogMessage("outer");
    // The nested line is delivered and echoed before the outer one is echoed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "inner\nouter\n");
    // The capture sees outer first while standard output shows inner first, so LogMessage
    // broadcasts a line before echoing it.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"outer", "inner"}));
}

TEST(LogTest, WithoutAMediatorLinesStillReachStandardOutput) {
    // No LogCapture is made here, and the test requires that no mediator exists.
    ASSERT_EQ(GetMediator(), nullptr);
    ::testing::internal::CaptureStdout();
    LogMessage("alone %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "alone 1\n");
}

}  // namespace

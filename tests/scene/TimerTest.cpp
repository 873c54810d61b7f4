/*
 * Checks the timer scene object. While it sits under the started origin and is active, it counts
 * its time down by each frame's delta. When the time runs out, it posts its end trigger once
 * (deferred, with its own name as sender) and stops. An infinite timer counts up instead and never
 * fires. Add builds uniquely named timers from a property table and attaches them under the origin
 * or storage, and Steps runs ProcessScene with a fixed delta.
 */
#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "scene/TimerObj.h"
#include "support/FakeScriptHost.h"
#include "support/LogCapture.h"

namespace {

class TimerTest : public ::testing::Test {
protected:
    vk_TimerObj* Add(float seconds, bool infinite, bool underOrigin = true) {
        // The counter gives each timer a distinct name ("timer1", "timer2", and so on), so posts
        // can be told apart by sender.
        auto timer = std::make_unique<vk_TimerObj>("timer" + std::to_string(++made));
        vk_DataTable properties;
        properties.SetValue("time", seconds);
        properties.SetValue("infinite", infinite);
        properties.SetValue("playing", true);
        properties.SetValue("endtrig", "ring");
        timer->SetProperties(properties);
        // Timers under storage are not processed, as CountsOnlyWhileProcessed shows.
        vk_Object& parent = underOrigin ? scene.GetOrigin() : scene.GetStorage();
        return static_cast<vk_TimerObj*>(parent.AddChild(std::move(timer)));
    }

    void Steps(int count, float seconds) {
        vk_FrameTime time;
        time.delta = seconds;
        time.rawDelta = seconds;
        for (int i = 0; i < count; ++i) scene.ProcessScene(time);
    }

    LogCapture log;
    FakeScriptHost host;
    vk_Scene scene;
    int made = 0;
};

TEST_F(TimerTest, PostsItsEndTriggerOnceWhenTheAccumulatedTimeReachesItsTime) {
    vk_TimerObj* timer = Add(2.0f, false);
    // Seven steps of 0.25 make 1.75 of 2.0, so 0.25 remains and nothing is posted.
    Steps(7, 0.25f);
    EXPECT_TRUE(host.posted.empty());
    EXPECT_FLOAT_EQ(timer->GetTime(), 0.25f);
    // The eighth step reaches 0, which gives one deferred post, a time of 0 and a stopped timer.
    Steps(1, 0.25f);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].source, "ring");
    EXPECT_EQ(host.posted[0].sender, timer->GetName());
    EXPECT_TRUE(host.posted[0].deferred);
    EXPECT_EQ(timer->GetTime(), 0.0f);
    EXPECT_FALSE(timer->IsPlaying());
    // A stopped timer posts nothing more.
    Steps(5, 0.25f);
    EXPECT_EQ(host.posted.size(), 1u);

    // An overshooting step fires as well, and the time stops at 0.
    vk_TimerObj* late = Add(0.1f, false);
    Steps(1, 0.25f);
    EXPECT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(late->GetTime(), 0.0f);
}

TEST_F(TimerTest, InfiniteTimerCountsUpAndNeverFires) {
    // The timer starts from 0 and counts up: 6 × 0.25 = 1.5.
    vk_TimerObj* stopwatch = Add(0.0f, true);
    Steps(6, 0.25f);
    vk_DataTable out;
    stopwatch->GetProperties(out, false);
    EXPECT_FLOAT_EQ(out.Find("time")->GetFloat(), 1.5f);
    EXPECT_TRUE(out.Find("playing")->GetBool());
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(TimerTest, CountsOnlyWhileProcessed) {
    vk_TimerObj* parked = Add(1.0f, false, false);
    vk_TimerObj* inactive = Add(1.0f, false);
    vk_DataTable off;
    off.SetValue("active", false);
    inactive->SetProperties(off);
    Steps(8, 0.25f);
    // Eight steps make 2 seconds, enough to end both timers, yet neither moved.
    EXPECT_EQ(parked->GetTime(), 1.0f);
    EXPECT_EQ(inactive->GetTime(), 1.0f);
    EXPECT_TRUE(host.posted.empty());

    // Once reattached under the origin, the timer counts: 1.0 - 2 × 0.25 = 0.5.
    scene.GetOrigin().AddChild(parked);
    Steps(2, 0.25f);
    EXPECT_FLOAT_EQ(parked->GetTime(), 0.5f);
}

TEST_F(TimerTest, PropertiesConvertLikeTheBaseProperties) {
    vk_TimerObj timer;
    // A module file gives every value as text; the end trigger is compiled.
    vk_DataTable fromModule;
    // Text values are converted to each property's kind: "1.5" becomes a float, "1" and "0" become
    // bools, and the end trigger is compiled into a script function.
    fromModule.SetValue("time", "1.5");
    fromModule.SetValue("playing", "1");
    fromModule.SetValue("infinite", "0");
    fromModule.SetValue("endtrig", "onTimer()");
    timer.SetProperties(fromModule);

    vk_DataTable wrong;
    wrong.NewTable("time");
    // A table for "time" fails to convert and logs exactly one line. The 1.5 set before stays, as
    // the readback shows.
    timer.SetProperties(wrong);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Error: Can not convert a value of 'time' (Data_Table) to Data_Float"});

    vk_DataTable out;
    timer.GetProperties(out, false);
    const struct {
        const char* property;
        vk_DataType type;
        std::string text;
    } expected[] = {{"time", vk_DataType::Float, "1.5"},
                    {"playing", vk_DataType::Bool, "1"},
                    {"infinite", vk_DataType::Bool, "0"},
                    {"endtrig", vk_DataType::ScriptFunction, "onTimer()"}};
    for (const auto& e : expected) {
        ASSERT_TRUE(out.Find(e.property)) << e.property;
        EXPECT_EQ(out.Find(e.property)->GetType(), e.type) << e.property;
        EXPECT_EQ(out.Find(e.property)->GetString(), e.text) << e.property;
    }
    EXPECT_EQ(timer.GetTypeName(), "timer");
}

}  // namespace

#pragma once
// A timer draws nothing: it counts down and posts its end trigger once, or,
// when infinite, counts up as a stopwatch. It runs only while processed, so a
// timer parked under the storage root (never processed) is held.

#include <string>

#include "scene/Object.h"

class vk_TimerObj : public vk_Object {
public:
    static constexpr const char* typeName = "timer";

    vk_TimerObj() = default;
    explicit vk_TimerObj(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_TimerObj() override = default;

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void OnProcess(const vk_FrameTime& frameTime) override;

    float GetTime() const { return time; }
    bool IsPlaying() const { return playing; }

private:
    static const vk_PropertyTable<vk_TimerObj>& Properties();

    float time = 0.0f;  // seconds left, or counted when infinite
    bool infinite = false;
    bool playing = false;
    vk_DataScriptFunction endtrig;
};

#pragma once
// Particle systems that rest while the game asks for less: one by the game
// mode the scripts announce, one by the player's performance setting. A
// resting system neither moves nor draws, and its tracks wait too.

#include <cstdint>
#include <string>
#include <vector>

#include "anim/ParticleSystem.h"
#include "foundation/Mediator.h"

// Runs while its own game mode is at least the one announced last
// ("Command_Interface_UpdateGameMode", payload "mode").
class vg_ParticleSystemGm : public vk_ParticleSystem, public vk_Listener {
public:
    static constexpr const char* typeName = "partsys_gm";

    vg_ParticleSystemGm();
    explicit vg_ParticleSystemGm(const std::string& objectName);
    ~vg_ParticleSystemGm() override;

    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    bool IsResting() const { return gameMode < currentMode; }

private:
    static const vk_PropertyTable<vg_ParticleSystemGm>& Properties();
    void Subscribe();

    int32_t gameMode = 0;
    int32_t currentMode = 0;
};

// Runs only while the player's settings ask for no performance mode.
class vg_ParticleSystemPm : public vk_ParticleSystem {
public:
    static constexpr const char* typeName = "partsys_pm";

    vg_ParticleSystemPm() = default;
    explicit vg_ParticleSystemPm(const std::string& objectName) : vk_ParticleSystem(objectName) {}
    ~vg_ParticleSystemPm() override = default;

    std::string GetTypeName() const override { return typeName; }
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    static bool IsResting();
};

/*
 * Two particle systems that skip the base class's process and draw while they rest. The game-mode
 * system subscribes to the game-mode command when it is built, stores the mode announced in the
 * payload, and unsubscribes from everything when destroyed. Its own mode comes from the
 * "game_mode" property, which is read and written through a static property table after the base
 * properties. The performance system holds no state and asks the settings store on every process
 * and draw.
 */
#include "game/GatedParticles.h"

#include "foundation/Messages.h"
#include "game/Settings.h"

// ---- by game mode ---------------------------------------------------------------------

vg_ParticleSystemGm::vg_ParticleSystemGm() { Subscribe(); }

vg_ParticleSystemGm::vg_ParticleSystemGm(const std::string& objectName) : vk_ParticleSystem(objectName) {
    Subscribe();
}

vg_ParticleSystemGm::~vg_ParticleSystemGm() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
}

// Without a mediator the system never hears a mode and currentMode stays 0, so it rests only if
// its own gameMode is negative.
void vg_ParticleSystemGm::Subscribe() {
    if (vk_Mediator* mediator = GetMediator()) mediator->Subscribe(msg::Command_Interface_UpdateGameMode, this);
}

const vk_PropertyTable<vg_ParticleSystemGm>& vg_ParticleSystemGm::Properties() {
    using Table = vk_PropertyTable<vg_ParticleSystemGm>;
    // Built once on first use and shared by every instance; the field lambda maps the property
    // name to the member it reads or writes.
    static const Table table{
        Table::Field("game_mode", [](auto& o) -> auto& { return o.gameMode; }),
    };
    return table;
}

void vg_ParticleSystemGm::SetProperties(const vk_DataTable& table) {
    vk_ParticleSystem::SetProperties(table);
    Properties().Read(*this, table);
}

void vg_ParticleSystemGm::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_ParticleSystem::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vg_ParticleSystemGm::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_ParticleSystem::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

void vg_ParticleSystemGm::ResetDefaults() {
    vk_ParticleSystem::ResetDefaults();
    gameMode = 0;
    currentMode = 0;
}

void vg_ParticleSystemGm::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    // Ids are compared by address, so only that very message object matches. E.g. with its own
    // gameMode 2, an announced 3 makes the system rest, while an announced 1 or 2 lets it run.
    if (&id == &msg::Command_Interface_UpdateGameMode && payload) payload->GetValue("mode", currentMode);
}

void vg_ParticleSystemGm::OnProcess(const vk_FrameTime& frameTime) {
    if (!IsResting()) vk_ParticleSystem::OnProcess(frameTime);
}

void vg_ParticleSystemGm::OnDraw(vk_Render& render, const vk_DrawState& state) {
    if (!IsResting()) vk_ParticleSystem::OnDraw(render, state);
}

// ---- by performance setting -----------------------------------------------------------

bool vg_ParticleSystemPm::IsResting() {
    // Without a settings store there is no request to spare the machine.
    const vg_Settings* settings = GetSettings();
    // Any nonzero performance value makes the system rest.
    return settings && settings->GetPerformance() != 0;
}

void vg_ParticleSystemPm::OnProcess(const vk_FrameTime& frameTime) {
    if (!IsResting()) vk_ParticleSystem::OnProcess(frameTime);
}

void vg_ParticleSystemPm::OnDraw(vk_Render& render, const vk_DrawState& state) {
    if (!IsResting()) vk_ParticleSystem::OnDraw(render, state);
}

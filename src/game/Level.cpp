/*
 * Runs a level's life as a state machine driven by OnProcess. Created shows the loading screen for
 * one frame, Revealing fades it out over kFadeSeconds, Running parks it in the scene's storage and
 * lets input through, Closing (entered through Close) fades it back in, and Closed is final.
 * ResetDefaults builds the children, and the constructor then loads the level module and runs its
 * start code. The pause command and the two queries arrive in OnMessage, and key presses go out to
 * the scripts from OnInput.
 */
#include "game/Level.h"

#include <algorithm>
#include <memory>

#include "foundation/Messages.h"
#include "foundation/ScriptHostInterface.h"
#include "game/CheatHighlight.h"
#include "game/Interface.h"
#include "game/Profiles.h"
#include "game/ZoomView.h"
#include "scene/Scene.h"

namespace {

constexpr const char* kLevelName = "vg_level";
constexpr const char* kSceneName = "vg_level_internal";
constexpr const char* kInterfaceName = "vg_interface";
constexpr const char* kLoadingName = "int_loading";
constexpr float kFadeSeconds = 0.4f;

// Shared by every level: it starts true and is cleared by the first level that reaches Running, so
// only the first level of a run keeps its loading screen transparent.
bool firstLevel = true;

const vk_MessageId* const levelMessages[] = {&msg::Command_Level_Pause, &msg::Command_Level_SetZoom,
                                             &msg::Request_Level_IsLoading, &msg::Request_Level_TryApplyObj};

// Sets one property through the object's generic SetProperties, for flags that have no setter of
// their own.
void SetFlag(vk_Object& object, const char* property, bool value) {
    vk_DataTable table;
    table.SetValue(property, value);
    object.SetProperties(table);
}

// Depth is the z coordinate; x and y are kept. The container sits at 0, the interface at 2 and the
// loading screen at 10, above both.
void SetDepth(vk_Object& object, float depth) {
    object.SetPosition(object.GetPosX(), object.GetPosY(), depth);
}

}  // namespace

bool vg_Level::IsFirstLevel() { return firstLevel; }
void vg_Level::SetFirstLevel(bool first) { firstLevel = first; }

vg_Level::vg_Level(const std::string& module, const std::string& code) : modulePath(module) {
    if (vk_Mediator* mediator = GetMediator())
        for (const vk_MessageId* id : levelMessages) mediator->Subscribe(*id, this);
    SetName(kLevelName);
    ResetDefaults();
    if (vk_ScriptHostInterface* host = GetScriptHost()) {
        host->LoadModule(module);
        host->Run(host->MakeFunction(code), kLevelName, true);
    }
    // Stored only here, after ResetDefaults and the script run, because ResetDefaults clears
    // startCode.
    startCode = code;
}

vg_Level::~vg_Level() {
    if (vk_Mediator* mediator = GetMediator()) mediator->UnsubscribeAll(this);
    // A level that finished loading keeps the player's progress, in the save
    // of the player it belongs to.
    if (state >= Running)
        if (vg_Profiles* profiles = GetProfiles()) profiles->SaveOnLevelExit();
}

void vg_Level::ResetDefaults() {
    vk_Object::ResetDefaults();
    vk_ScriptHostInterface* host = GetScriptHost();
    // The scripts get a fresh, empty game-data table, and the profiles record that it now belongs
    // to the current player.
    if (host) host->SetGlobal(vk_DataTable(), "vg_global");
    if (vg_Profiles* profiles = GetProfiles()) profiles->GameDataReset();
    startCode.clear();

    auto container = std::make_unique<vg_ZoomView>(kSceneName);
    vk_DataTable zoom;
    zoom.SetValue("candrag", false);
    zoom.SetValue("canzoom", false);
    container->SetProperties(zoom);
    auto layer = std::make_unique<vg_Interface>(kInterfaceName);
    SetDepth(*container, 0.0f);
    SetDepth(*layer, 2.0f);

    auto overlay = std::make_unique<vg_CheatHighlight>();
    overlay->SetLevel(this);
    // The overlay is added first; the interface layer and the scene container are added at the
    // end, after the loading screen is set up.
    highlight = static_cast<vg_CheatHighlight*>(AddChild(std::move(overlay)));

    // The loading screen comes from a shared module and waits in the storage
    // root while the level runs.
    hasLoading = false;
    if (host) host->LoadModule(loadingModule);
    // If no object named int_loading exists in the scene after the module loads, hasLoading stays
    // false and every later loading-screen call does nothing.
    if (vk_Object* loading = Loading()) {
        hasLoading = true;
        SetDepth(*loading, 10.0f);
        SetFlag(*loading, "active", false);
        loading->SetInput(false);
        loading->SetVisible(false);
        ParkLoading();
        if (host) host->Run(host->MakeFunction("int_loading.Init();"), "", false);
    }

    interfaceLayer = static_cast<vg_Interface*>(AddChild(std::move(layer)));
    scene = AddChild(std::move(container));
    EnterState(Created);
}

vk_Object* vg_Level::Loading() const {
    const vk_Scene* current = GetScene();
    return current ? current->FindObject(kLoadingName) : nullptr;
}

void vg_Level::ParkLoading() {
    vk_Object* loading = Loading();
    // Reparents only when the screen is not already in the storage root; a missing screen or scene
    // makes this a no-op.
    if (vk_Scene* current = GetScene(); loading && current && loading->GetParent() != &current->GetStorage())
        current->GetStorage().AddChild(loading);
}

void vg_Level::ShowLoading() {
    vk_Object* loading = Loading();
    if (loading && loading->GetParent() != this) AddChild(loading);
}

void vg_Level::SetLoadingAlpha(float alpha) {
    vk_Object* loading = hasLoading ? Loading() : nullptr;
    if (!loading) return;
    // Visibility follows the alpha, so a fully transparent screen is not drawn; on the first level
    // the screen is made visible but drawn with alpha 0.
    if (alpha == 0.0f && loading->IsVisible()) loading->SetVisible(false);
    if (alpha > 0.0f && !loading->IsVisible()) loading->SetVisible(true);
    loading->GetDrawState().alpha = firstLevel ? 0.0f : alpha;
}

void vg_Level::EnterState(int32_t newState) {
    state = newState;
    // Every state starts a fresh fade from 1, so Revealing starts opaque and Closing starts
    // transparent (alpha 1 - fade = 0).
    fade = 1.0f;
    switch (state) {
        case Created:
            ShowLoading();
            input = false;
            SetLoadingAlpha(1.0f);
            break;
        case Revealing:
            ShowLoading();
            SetLoadingAlpha(fade);
            break;
        case Running:
            ParkLoading();
            input = true;
            firstLevel = false;
            break;
        case Closing:
            ShowLoading();
            input = false;
            SetLoadingAlpha(1.0f - fade);
            break;
        default:
            break;
    }
}

void vg_Level::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    const float dt = frameTime.delta;
    switch (state) {
        case Created:
            EnterState(Revealing);  // shown for exactly one frame first
            break;
        case Revealing:
            // The fade falls by dt / 0.4 per frame and is clamped to exactly 0. With 0.1 s frames
            // it goes 1, 0.75, 0.5, 0.25, 0, so Running comes on the fourth Revealing frame.
            fade = std::max(0.0f, fade - dt / kFadeSeconds);
            SetLoadingAlpha(fade);
            if (fade == 0.0f) EnterState(Running);
            break;
        case Closing:
            fade = std::max(0.0f, fade - dt / kFadeSeconds);
            // The inverse fade: the loading screen goes from transparent to opaque, and Closed is
            // entered once it covers the scene.
            SetLoadingAlpha(1.0f - fade);
            if (fade == 0.0f) EnterState(Closed);
            break;
        default:
            break;
    }
}

bool vg_Level::OnInput(const vk_PickEvent& event, vk_Object*, const vk_DrawState&) {
    // Every key pressed while the level runs is told to the scripts, so that a
    // game can answer Escape with its pause panel or a key with a shortcut.
    if (event.event.kind == vk_InputKind::KeyDown)
        if (vk_Mediator* mediator = GetMediator()) {
            vk_DataTable payload;
            payload.SetValue("key", event.event.code);
            mediator->Send(msg::Event_Level_KeyPressed, &payload);
        }
    // Cheat keys need both the application's flag and a current profile named as the cheat
    // profile; the level's cheat-key event is sent only while the level is active.
    if (event.event.kind == vk_InputKind::KeyDown && cheatKeys) {
        const vg_Profiles* profiles = GetProfiles();
        if (profiles && profiles->IsCheater()) {
            vk_DataTable payload;
            payload.SetValue("key", event.event.code);
            if (vk_Mediator* mediator = GetMediator()) {
                mediator->Send(msg::Event_Cheater_KeyPressed, &payload);
                if (active) mediator->Send(msg::Event_Level_CheatKeyPressed, &payload);
            }
        }
    }
    // A running level takes every pointer event none of its objects takes:
    // nothing drawn below it is ever hit.
    return true;
}

void vg_Level::OnMessage(const vk_MessageId& id, vk_DataTable* payload) {
    if (&id == &msg::Command_Level_Pause) {
        int32_t pause = 0;
        if (payload) payload->GetValue("pause", pause);
        // A pause of 1 deactivates only the scene container; any other value, or a missing
        // payload, reactivates it.
        if (scene) SetFlag(*scene, "active", pause != 1);
    } else if (&id == &msg::Request_Level_IsLoading) {
        // Answers through the payload: loading is true in Created and Revealing and false in every
        // later state.
        if (payload) payload->SetValue("loading", state == Created || state == Revealing);
    } else if (&id == &msg::Request_Level_TryApplyObj) {
        if (payload) payload->SetValue("result", TryApplyObject(*payload));
    }
}

// True only while input is on (Running), all three named objects exist in the current scene, the
// parent finds the target through FindChild, and the object intersects the target.
bool vg_Level::TryApplyObject(const vk_DataTable& payload) const {
    if (!input) return false;
    const vk_Scene* current = GetScene();
    if (!current) return false;
    std::string objectName, targetName, parentName;
    payload.GetValue("obj_name", objectName);
    payload.GetValue("toobj_name", targetName);
    payload.GetValue("parentobj_name", parentName);
    vk_Object* object = current->FindObject(objectName);
    vk_Object* target = current->FindObject(targetName);
    const vk_Object* parentObject = current->FindObject(parentName);
    if (!object || !target || !parentObject) return false;
    if (!parentObject->FindChild(targetName, true)) return false;
    return object->Intersects(target);
}

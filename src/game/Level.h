#pragma once
// A level: the frame of one playable location. It holds the scene container
// the location's module fills, the in-game interface layer, the developer's
// outline overlay and the loading screen that covers the scene while the
// level comes up or goes away. The game application makes one per level
// switch and destroys it once it has gone away.

#include <string>

#include "foundation/Mediator.h"
#include "scene/Object.h"

class vg_Interface;
class vg_CheatHighlight;

class vg_Level : public vk_Object, public vk_Listener {
public:
    // The stages of a level's life: shown for one frame, the loading screen
    // fading out, running, the loading screen fading in, gone.
    enum State : int32_t { Created = 0, Revealing = 1, Running = 2, Closing = 3, Closed = 4 };

    // The shared module every level loads its loading screen from.
    static constexpr const char* loadingModule = "assets/shared/interface/int_loading";

    // Builds the frame, loads `module` and runs `startCode` at the next drain
    // of the script host's handler queue.
    vg_Level(const std::string& module, const std::string& startCode);
    ~vg_Level() override;

    void ResetDefaults() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    bool OnInput(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;
    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    // Whether key presses may be cheat keys: the application's cheat flag.
    void SetCheatKeys(bool enabled) { cheatKeys = enabled; }
    // The application asks a running level to go away before a switch.
    void Close() { EnterState(Closing); }
    int32_t GetState() const { return state; }
    // What the level was made from: its module path and its start code.
    const std::string& GetModule() const { return modulePath; }
    const std::string& GetStartCode() const { return startCode; }
    vk_Object* GetSceneContainer() const { return scene; }
    vg_Interface* GetInterface() const { return interfaceLayer; }
    vg_CheatHighlight* GetHighlight() const { return highlight; }

    // While set, the loading screen stays fully transparent: the first level
    // of a run comes up without one. Cleared when a level first runs.
    static bool IsFirstLevel();
    static void SetFirstLevel(bool first);

private:
    void EnterState(int32_t newState);
    // The loading screen, looked up by name each time: scripts may delete it.
    vk_Object* Loading() const;
    void SetLoadingAlpha(float alpha);
    void ParkLoading();
    void ShowLoading();
    bool TryApplyObject(const vk_DataTable& payload) const;

    vk_Object* scene = nullptr;
    vg_Interface* interfaceLayer = nullptr;
    vg_CheatHighlight* highlight = nullptr;
    bool hasLoading = false;
    int32_t state = Created;
    float fade = 1.0f;
    std::string modulePath;
    std::string startCode;
    bool cheatKeys = false;
};

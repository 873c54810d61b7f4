/*
 * Engine core: the constructor publishes this instance through GetVarnok, and Run sets the
 * application, calls Init, MainLoop and Shutdown in that order. The application is registered in
 * all four listener lists, beside any input listeners added directly. Each process, draw and input
 * pass asks its listeners' Pre hook first, so one refusal keeps that frame's work or event from
 * the scene. Mode changes pass through ApplyModeBase, which records the size and flag and tells
 * every draw listener. A ring of the last 60 raw frame times feeds the average rate.
 */
#include "engine/Varnok.h"

#include <algorithm>
#include <numeric>

#include "anim/Cursor.h"
#include "foundation/ScriptHostInterface.h"
#include "render/Render.h"
#include "scene/Scene.h"

namespace {
// Set by the newest constructor; a destructor clears it only while it still points to that
// instance.
Varnok* g_varnok = nullptr;

// Removes only the first match, so a listener added twice stays listed once.
template <typename T>
void RemoveFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

Varnok* GetVarnok() { return g_varnok; }

Varnok::Varnok() { g_varnok = this; }

Varnok::~Varnok() {
    render.reset();
    cursor.reset();
    if (g_varnok == this) g_varnok = nullptr;
}

void Varnok::Init() {
    // Without an application no device, renderer or OnInit call happens.
    if (!application) return;
    vk_WindowParams params;
    application->GetWindowParams(params);
    CreateDevice(params);
    CreateRenderer();
    for (vk_ApplicationListener* listener : applicationListeners) listener->OnInit();
}

void Varnok::Shutdown() {
    for (vk_ApplicationListener* listener : applicationListeners) listener->OnShutdown();
    if (render) {
        ReleaseRenderer();
        render.reset();
    }
}

void Varnok::Run(vk_Application* newApplication) {
    SetApplication(newApplication);
    Init();
    MainLoop();
    Shutdown();
}

void Varnok::Process(const vk_FrameTime& frameTime) {
    // The ring index wraps after 60 frames: the write at index 59 moves the index back to 0.
    frameTimes[static_cast<size_t>(frameTimeIndex)] = frameTime.rawDelta;
    frameTimeIndex = (frameTimeIndex + 1) % static_cast<int32_t>(frameTimes.size());

    // Walk a copy: a listener may remove another, which is then skipped.
    const std::vector<vk_ProcessListener*> listeners = processListeners;
    auto stillListed = [this](vk_ProcessListener* listener) {
        return std::find(processListeners.begin(), processListeners.end(), listener) != processListeners.end();
    };
    bool vetoed = false;
    // Asking stops at the first refusal, so later listeners' PreProcess is skipped, yet every
    // listener still listed gets Process; only the scene's pass is cut.
    for (vk_ProcessListener* listener : listeners) {
        if (stillListed(listener) && !listener->PreProcess(frameTime)) {
            vetoed = true;
            break;
        }
    }
    for (vk_ProcessListener* listener : listeners)
        if (stillListed(listener)) listener->Process(frameTime);
    if (vetoed) return;

    vk_Scene* scene = GetScene();
    if (scene) {
        // Hover follows objects that move under a still pointer.
        vk_InputEvent move;
        move.kind = vk_InputKind::Move;
        move.code = vk_mouseCode;
        if (cursor) {
            const vk_CursorPosition at = cursor->GetPosition();
            move.x = at.x;
            move.y = at.y;
        }
        scene->HandleInput(move);
    }
    // Pending scripts run after the hover update and before the scene's own processing.
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->RunPending();
    if (scene) scene->ProcessScene(frameTime);
}

void Varnok::Draw() {
    if (!render) return;
    render->BeginFrame();
    render->BeginDraw();
    // Only listeners asked PreDraw, including one that refused, get PostDraw; those after a
    // refusal get neither.
    std::vector<vk_DrawListener*> asked;
    bool vetoed = false;
    for (vk_DrawListener* listener : drawListeners) {
        asked.push_back(listener);
        if (!listener->PreDraw(*render)) {
            vetoed = true;
            break;
        }
    }
    if (vk_Scene* scene = GetScene(); scene && !vetoed) scene->Draw(*render);
    for (vk_DrawListener* listener : asked) listener->PostDraw(*render);
    render->EndDraw();
    render->EndFrame();
}

void Varnok::HandleInput(const vk_InputEvent& event) {
    vk_Scene* scene = GetScene();
    // Truncation toward zero: 10.7 becomes 10 and -0.5 becomes 0.
    if (vk_IsPointerEvent(event.kind) && cursor) {
        // Whole pixels, truncated toward zero.
        cursor->SetPos(static_cast<int32_t>(event.x), static_cast<int32_t>(event.y));
        // A drag starts where the game cursor is.
        const vk_CursorPosition at = cursor->GetPosition();
        if (scene) scene->SetPointerPosition(at.x, at.y);
    }
    std::vector<vk_InputListener*> asked;
    bool vetoed = false;
    for (vk_InputListener* listener : inputListeners) {
        asked.push_back(listener);
        if (!listener->PreInput(event)) {
            vetoed = true;
            break;
        }
    }
    if (scene && !vetoed) scene->HandleInput(event);
    for (vk_InputListener* listener : asked) listener->PostInput(event);
}

float Varnok::GetAverageFps() const {
    // A full ring of 1/60-second frames sums to 1 second, giving 60 / 1 = 60 frames per second.
    const float sum = std::accumulate(frameTimes.begin(), frameTimes.end(), 0.0f);
    // Before any frame the ring holds only zeros: no rate can be told yet.
    return sum > 0.0f ? static_cast<float>(frameTimes.size()) / sum : 0.0f;
}

// Always succeeds; the platform overrides decide whether a mode really applied.
bool Varnok::ApplyModeBase(const vk_WindowParams& params) {
    fullscreen = params.fullscreen;
    width = params.width;
    height = params.height;
    for (vk_DrawListener* listener : drawListeners) listener->OnModeApplied(params);
    return true;
}

bool Varnok::CreateDevice(const vk_WindowParams& params) { return ApplyModeBase(params); }

bool Varnok::ApplyDisplayMode(const vk_WindowParams& params) { return ApplyModeBase(params); }

// The new application is appended at the end of each list, so it is asked after every listener
// already there.
void Varnok::SetApplication(vk_Application* newApplication) {
    if (application) {
        RemoveFirst<vk_ApplicationListener>(applicationListeners, application);
        RemoveFirst<vk_DrawListener>(drawListeners, application);
        RemoveFirst<vk_InputListener>(inputListeners, application);
        RemoveFirst<vk_ProcessListener>(processListeners, application);
    }
    application = newApplication;
    if (application) {
        applicationListeners.push_back(application);
        drawListeners.push_back(application);
        inputListeners.push_back(application);
        processListeners.push_back(application);
    }
}

void Varnok::RemoveInputListener(vk_InputListener* listener) { RemoveFirst(inputListeners, listener); }

bool Varnok::SetFullscreen(bool flag) {
    std::vector<vk_DrawListener*> agreed;
    bool allAgreed = true;
    for (vk_DrawListener* listener : drawListeners) {
        if (!listener->CanSwitchMode(flag)) {
            allAgreed = false;
            break;
        }
        agreed.push_back(listener);
    }
    bool switched = false;
    // Without an application nothing switches, yet the listeners that agreed are still told.
    if (allAgreed && application) {
        vk_WindowParams params;
        application->GetWindowParams(params, flag);
        switched = ApplyDisplayMode(params);
    }
    // Passes the flag as it now stands: unchanged when the switch was refused or failed.
    for (vk_DrawListener* listener : agreed) listener->OnModeSwitched(fullscreen);
    return switched;
}

void Varnok::NotifyGainFocus() {
    for (vk_InputListener* listener : inputListeners) listener->OnGainFocus();
}

void Varnok::NotifyLoseFocus() {
    for (vk_InputListener* listener : inputListeners) listener->OnLoseFocus();
}

void Varnok::NotifyDeviceRestored() {
    // The scene learns of the change before any draw listener.
    if (vk_Scene* scene = GetScene()) scene->GetOrigin().OnDisplayModeChanged(true);
    for (vk_DrawListener* listener : drawListeners) listener->OnDeviceRestored();
}

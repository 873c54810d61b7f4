// Entry point: engine start-up, the application, engine shutdown. The
// arguments are not looked at; automated runs use environment variables.

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/GameFolder.h"
#include "engine/Varnok_Impl.h"
#include "game/Application.h"
#include "platform/Platform.h"

int main() {
    vk_KeepFreedMemory();
    const vk_Automation automation = vk_Automation::FromEnvironment();
    std::unique_ptr<vk_WindowSystem> windowSystem = vk_CreateWindowSystem();
    windowSystem->SetUnattended(automation.IsUnattended());
    if (const int error = vk_EnterGameFolder(); error != 0)
        windowSystem->ShowErrorBox("Error code: " + std::to_string(static_cast<unsigned>(error)), "Loading Error");
    EngineInit("assets/config", std::move(windowSystem), vk_CreateAudioLibrary());
    Varnok_Impl* facade = GetEngineFacade();
    facade->SetAutomation(automation);
    // Without VARNOK_WATCH no watcher is made: a game as players run it pays nothing.
    if (facade->GetAutomation().watch)
        if (std::unique_ptr<vk_FileWatcher> watcher = vk_CreateFileWatcher("assets"))
            facade->SetLiveReload(std::make_unique<vk_LiveReload>(std::move(watcher)));
    // The application lives as long as the loop, which in a browser outlasts
    // main; it goes before the engine it runs on, as it came after it.
    auto application = std::make_shared<vg_Application>();
    bool running = application->StartUp(facade->GetWindowSystem());
    if (running) {
        facade->SetApplication(application.get());
        facade->Init();
        facade->SetPacedByCaller(vk_MainLoopIsPaced());
        running = facade->StartLoop();
        if (!running) facade->Shutdown();
    }
    if (!running) {
        application.reset();
        EngineShutdown();
        return 0;
    }
    // The loop's end owns the application from here on: its only owner.
    vk_RunMainLoop([facade] { return facade->Step(); },
                   [facade, application = std::move(application)]() mutable {
                       facade->EndLoop();
                       facade->Shutdown();
                       application.reset();
                       EngineShutdown();
                   });
    return 0;
}

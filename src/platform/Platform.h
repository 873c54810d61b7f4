#pragma once
// The platform layer's entry points: the window system of this desktop,
// which also makes the 3D device on the main window, the audio library, and
// the file watcher of live reload.

#include <functional>
#include <memory>
#include <string>

#include "engine/FileWatcher.h"
#include "engine/WindowSystem.h"
#include "media/AudioLibrary.h"
#include "render/GraphicsDevice.h"

std::unique_ptr<vk_WindowSystem> vk_CreateWindowSystem();
// Not yet initialised: the engine facade does that once the 3D device exists.
std::unique_ptr<vk_AudioLibrary> vk_CreateAudioLibrary();
// Watches `folder` and everything below it for changed files; null, with one
// log line, when the system cannot.
std::unique_ptr<vk_FileWatcher> vk_CreateFileWatcher(const std::string& folder);
// Lets the heap keep what the game frees instead of handing it back to the
// system at once; called first thing in main.
void vk_KeepFreedMemory();
// Runs the main loop: `step` until it answers false, then `finish`. On the
// desktop before it returns; in the browser once per animation frame, after
// it (and main) have returned, so `step` and `finish` must own what they use.
void vk_RunMainLoop(std::function<bool()> step, std::function<void()> finish);
// Whether the main loop's caller paces the steps (the browser's animation
// frames) rather than the engine's own frame limiter.
bool vk_MainLoopIsPaced();

/*
 * Builds this desktop's window system on SDL and its audio library on OpenAL.
 */
#include "platform/Platform.h"

#include "platform/OpenAlAudio.h"
#include "platform/SdlWindowSystem.h"

std::unique_ptr<vk_WindowSystem> vk_CreateWindowSystem() { return std::make_unique<vk_SdlWindowSystem>(); }

// Returned without a device: Init opens one later.
std::unique_ptr<vk_AudioLibrary> vk_CreateAudioLibrary() { return std::make_unique<vk_OpenAlAudio>(); }

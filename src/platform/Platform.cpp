#include "platform/Platform.h"

#include "platform/SdlWindowSystem.h"

std::unique_ptr<vk_WindowSystem> vk_CreateWindowSystem() { return std::make_unique<vk_SdlWindowSystem>(); }

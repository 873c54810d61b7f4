#include "engine/WindowSystem.h"

#include <cstdio>

void vk_WindowSystem::ShowErrorBox(const std::string& text, const std::string& caption) {
    if (!unattended && ShowModalErrorBox(text, caption)) return;
    // The terminal (or the session log) is the only place left to say it.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

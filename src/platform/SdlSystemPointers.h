#pragma once
// The window system's standard pointers on SDL: one SDL system cursor per
// kind SDL has, made the first time it is shown and kept until the window
// system goes. Several of the engine's kinds share one SDL cursor where SDL
// has no pointer of their own.

#include <SDL.h>

#include <array>

#include "anim/Cursor.h"

// The SDL cursor that stands for each kind of standard pointer.
SDL_SystemCursor vk_SdlSystemCursorFor(vk_SystemPointerKind kind);

class vk_SdlSystemPointers : public vk_SystemPointers {
public:
    vk_SdlSystemPointers();
    // Frees the cursors it made; SDL's video must still be running.
    ~vk_SdlSystemPointers() override;
    vk_SdlSystemPointers(const vk_SdlSystemPointers&) = delete;
    vk_SdlSystemPointers& operator=(const vk_SdlSystemPointers&) = delete;

    vk_SystemPointer LoadStandard(vk_SystemPointerKind kind) override;
    void Show(vk_SystemPointer pointer) override;
    vk_SystemPointer GetShown() const override;

private:
    // A handle is the address of its slot; the SDL cursor is made on first use,
    // so pointers can be named before the window (and SDL's video) exists.
    struct Slot {
        SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
        SDL_Cursor* made = nullptr;
        bool tried = false;  // a cursor SDL could not make is not asked for again
    };
    Slot* SlotOf(vk_SystemPointer pointer);

    std::array<Slot, SDL_NUM_SYSTEM_CURSORS> slots;
    char foreign = 0;  // its address is the handle of a pointer that is none of the slots'
};

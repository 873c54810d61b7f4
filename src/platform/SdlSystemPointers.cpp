/*
 * Gives the engine's standard pointer kinds on SDL, using the address of a slot per SDL system
 * cursor as the pointer handle. LoadStandard only names a slot; Show creates that slot's SDL
 * cursor on its first use and then sets and shows it. GetShown matches SDL's current cursor
 * against the slots' cursors.
 */
#include "platform/SdlSystemPointers.h"

namespace {

// Kinds SDL has no pointer for show its plain arrow.
constexpr SDL_SystemCursor sdlCursorOfKind[vk_systemPointerKindCount] = {
    SDL_SYSTEM_CURSOR_WAITARROW,  // AppStarting
    SDL_SYSTEM_CURSOR_ARROW,      // Arrow
    SDL_SYSTEM_CURSOR_CROSSHAIR,  // Crosshair
    SDL_SYSTEM_CURSOR_HAND,       // Hand
    SDL_SYSTEM_CURSOR_ARROW,      // Help
    SDL_SYSTEM_CURSOR_IBEAM,      // IBeam
    SDL_SYSTEM_CURSOR_ARROW,      // Icon
    SDL_SYSTEM_CURSOR_NO,         // NotAllowed
    SDL_SYSTEM_CURSOR_SIZEALL,    // Size
    SDL_SYSTEM_CURSOR_SIZEALL,    // SizeAll
    SDL_SYSTEM_CURSOR_SIZENESW,   // SizeNESW
    SDL_SYSTEM_CURSOR_SIZENS,     // SizeNS
    SDL_SYSTEM_CURSOR_SIZEWE,     // SizeWE
    SDL_SYSTEM_CURSOR_ARROW,      // UpArrow
    SDL_SYSTEM_CURSOR_WAIT,       // Wait
};

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

SDL_SystemCursor vk_SdlSystemCursorFor(vk_SystemPointerKind kind) {
    const auto index = static_cast<int32_t>(kind);
    // A kind outside the table, such as a negative value cast to the enum, gets the arrow rather
    // than reading past the array.
    return index >= 0 && index < vk_systemPointerKindCount ? sdlCursorOfKind[index] : SDL_SYSTEM_CURSOR_ARROW;
}

vk_SdlSystemPointers::vk_SdlSystemPointers() {
    // Slot i holds SDL cursor i, so LoadStandard can index by cursor, and kinds sharing a cursor
    // get the same handle.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].kind = static_cast<SDL_SystemCursor>(i);
}

vk_SdlSystemPointers::~vk_SdlSystemPointers() {
    if (!VideoRunning()) return;  // SDL freed them with its video
    for (Slot& slot : slots)
        if (slot.made) SDL_FreeCursor(slot.made);
}

vk_SystemPointer vk_SdlSystemPointers::LoadStandard(vk_SystemPointerKind kind) {
    return &slots[static_cast<size_t>(vk_SdlSystemCursorFor(kind))];
}

vk_SdlSystemPointers::Slot* vk_SdlSystemPointers::SlotOf(vk_SystemPointer pointer) {
    for (Slot& slot : slots)
        if (&slot == pointer) return &slot;
    return nullptr;
}

void vk_SdlSystemPointers::Show(vk_SystemPointer pointer) {
    if (!VideoRunning()) return;
    if (!pointer) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    Slot* slot = SlotOf(pointer);
    if (!slot) return;
    // A failed creation sets `tried` with `made` still null, so it is not retried; the pointer is
    // then shown with whatever cursor SDL already had.
    if (!slot->made && !slot->tried) {
        slot->tried = true;
        slot->made = SDL_CreateSystemCursor(slot->kind);
    }
    if (slot->made) SDL_SetCursor(slot->made);
    SDL_ShowCursor(SDL_ENABLE);
}

vk_SystemPointer vk_SdlSystemPointers::GetShown() const {
    if (!VideoRunning() || SDL_ShowCursor(SDL_QUERY) != SDL_ENABLE) return nullptr;
    const SDL_Cursor* shown = SDL_GetCursor();
    for (const Slot& slot : slots)
        if (slot.made && slot.made == shown) return &slot;
    // A visible cursor made by none of the slots yields the `foreign` address: not null, yet equal
    // to no handle LoadStandard returns.
    return &foreign;
}

/*
 * Makes and releases the FreeType library handle; the newest live vk_FreeType is the one
 * GetFreeType answers, and each takes a fresh generation number.
 */
#include "render/FreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/Log.h"

namespace {
vk_FreeType* g_freeType = nullptr;
uint64_t g_generations = 0;
}  // namespace

vk_FreeType* GetFreeType() { return g_freeType; }

const char* vk_FreeTypeErrorText(int error) {
    // FreeType's error list, as its documentation shows how to read it.
#undef FTERRORS_H_
// Undefining the guard lets FT_ERRORS_H expand again, here into {code, text} entries closed by a
// null-text sentinel.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
    static const struct {
        int code;
        const char* text;
    } errors[] =
#include FT_ERRORS_H
    for (const auto& entry : errors)
        if (entry.text && entry.code == error) return entry.text;
    return "unknown FreeType error";
}

vk_FreeType::vk_FreeType() : generation(++g_generations) {
    FT_Library made = nullptr;
    const FT_Error error = FT_Init_FreeType(&made);
    if (error) {
        LogMessage("Error: FreeType could not be initialised (error %d); texts will not be shown", error);
        made = nullptr;
    }
    library = made;
    g_freeType = this;
}

vk_FreeType::~vk_FreeType() {
    if (library) FT_Done_FreeType(library);
    // A later handle that replaced this one as the current handle stays registered.
    if (g_freeType == this) g_freeType = nullptr;
}

#pragma once
// The engine's one FreeType library handle. Engine start-up makes it first and
// releases it last, so every font face is opened and closed while it lives.

#include <cstdint>

struct FT_LibraryRec_;

class vk_FreeType {
public:
    // The new handle becomes the one GetFreeType() answers until it is destroyed.
    vk_FreeType();
    ~vk_FreeType();
    vk_FreeType(const vk_FreeType&) = delete;
    vk_FreeType& operator=(const vk_FreeType&) = delete;

    // Null when FreeType could not be initialised: no face opens then.
    FT_LibraryRec_* GetLibrary() const { return library; }
    // Different for every handle made in the process. Releasing the library
    // closes the faces opened with it, so a face that outlives its library
    // must not be closed again: it compares this number to find out.
    uint64_t GetGeneration() const { return generation; }

private:
    FT_LibraryRec_* library = nullptr;
    uint64_t generation = 0;
};

// The one FreeType handle, or null outside its lifetime.
vk_FreeType* GetFreeType();

// FreeType's own text for one of its error codes ("invalid table", ...).
const char* vk_FreeTypeErrorText(int error);

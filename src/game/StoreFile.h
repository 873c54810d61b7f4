#pragma once
// Reading the documents the game layer keeps in the save folder (settings,
// profile list, profile saves). Writing needs nothing of its own: the save
// folder replaces a file only once its successor is complete and on disk, so a
// crash leaves the old document or the new one, never a mix.

#include <memory>
#include <string>

#include "assets/FileTypes.h"
#include "foundation/Data.h"

enum class vg_StoreRead {
    Missing,  // no such file (an empty file counts as none)
    Damaged,  // there, but no JSON object, or its checksum does not match
    Read,
};

// Reads `path` quietly and parses it. A damaged file is never lost: its bytes
// are copied to `path` + ".bad" (replacing an older copy) and one line is
// logged, ending with `consequence`. The result is a table, or null unless
// `outcome` is Read.
std::unique_ptr<vk_Data> vg_ReadStoreDocument(const std::string& path, vk_FileEncoding encoding,
                                              const char* consequence, vg_StoreRead& outcome);

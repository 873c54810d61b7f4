/*
 * Reads a save-folder document and sorts the result into missing, damaged or read, keeping a
 * damaged file's bytes beside it.
 */
#include "game/StoreFile.h"

#include "assets/FileManager.h"
#include "foundation/JsonParser.h"
#include "foundation/Log.h"

std::unique_ptr<vk_Data> vg_ReadStoreDocument(const std::string& path, vk_FileEncoding encoding,
                                              const char* consequence, vg_StoreRead& outcome) {
    // Missing is the starting value, so having no file manager and finding no file both report it
    // and return null.
    outcome = vg_StoreRead::Missing;
    vk_FileManager* files = GetFileManager();
    if (!files) return nullptr;
    std::string bytes;
    vk_FileStatus status;
    {
        vk_QuietFiles quiet(*files);
        status = files->ReadData(path, bytes, encoding);
    }
    if (status == vk_FileStatus::NotFound) return nullptr;

    std::unique_ptr<vk_Data> document;
    // Any other read status, such as a failed check, skips parsing and counts as damaged, as does
    // JSON whose top level is not an object.
    if (status == vk_FileStatus::Ok) document = vk_JsonParser().Parse(bytes);
    if (document && document->AsTable()) {
        outcome = vg_StoreRead::Read;
        return document;
    }

    // A failed check leaves the file's bytes as they were read, so the copy
    // aside is the file itself.
    outcome = vg_StoreRead::Damaged;
    const std::string aside = path + ".bad";
    const bool kept = files->WriteData(aside, bytes, vk_FileEncoding::Plain, false);
    LogMessage("Error: %s is damaged%s; %s.", path.c_str(),
               kept ? (", it is kept as " + aside).c_str() : " and could not be kept aside", consequence);
    return nullptr;
}

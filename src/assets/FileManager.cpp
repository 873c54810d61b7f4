/*
 * Routes every read and write through ordered provider lists and keeps a process-wide pointer to
 * itself. Reads, existence tests and opens ask the readers in order (loose folder, save folder,
 * then the archive) and stop at the first that answers. Each outcome passes through Report to the
 * lookup observer. Writes and removals ask the writers from last to first. Encoded files are
 * unscrambled and then stripped of their checksum header on read; on write they get the header and
 * are then scrambled, through vk_SaveContainer.
 */
#include "assets/FileManager.h"

#include "Settings.h"
#include "assets/BinaryReader.h"
#include "assets/DataProviderArchive.h"
#include "assets/SaveContainer.h"
#include "foundation/Log.h"
#include "foundation/JsonParser.h"
#include "foundation/JsonWriter.h"

namespace {
// The destructor clears this only while it still points at the manager being destroyed, so an
// older manager's destruction leaves a newer one's pointer in place.
vk_FileManager* g_fileManager = nullptr;

// CheckedScrambled counts as both scrambled and checked, so it gets both layers.
bool IsScrambled(vk_FileEncoding encoding) {
    return encoding == vk_FileEncoding::Scrambled || encoding == vk_FileEncoding::CheckedScrambled;
}

bool IsChecked(vk_FileEncoding encoding) {
    return encoding == vk_FileEncoding::Checked || encoding == vk_FileEncoding::CheckedScrambled;
}
}  // namespace

vk_FileManager* GetFileManager() { return g_fileManager; }

vk_FileManager::vk_FileManager() {
    g_fileManager = this;
    readers.push_back(std::make_shared<vk_DataProviderBase>());
    readers.push_back(std::make_shared<vk_DataProviderSave>(*this));
    // Runs after the first two readers exist. It finds the loose archive, and the archive
    // constructor opens it through these same readers, which cannot include the archive yet.
    if (Exists("assets/data.pck") == vk_FileStatus::Ok)
        readers.push_back(std::make_shared<vk_DataProviderArchive>(*this, "assets/data", vk_settings::archivePassword));
    // A separate save provider is the only writer.
    writers.push_back(std::make_shared<vk_DataProviderSave>(*this));
}

vk_FileManager::~vk_FileManager() {
    if (g_fileManager == this) g_fileManager = nullptr;
}

vk_FileStatus vk_FileManager::ReadData(const std::string& path, std::string& bytes, vk_FileEncoding encoding) {
    bytes.clear();
    bool found = false;
    for (const auto& reader : readers) {
        if (reader->ReadAll(path, bytes)) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (!quiet) LogMessage("Error: file not found %s.", path.c_str());
        return Report(path, vk_FileStatus::NotFound);
    }
    // Ok is reported once some reader has the bytes, even if decoding below then returns
    // Corrupted.
    Report(path, vk_FileStatus::Ok);
    // The -1 direction undoes WriteData's +1, and unscrambling comes before the checksum strip,
    // which is the reverse of WriteData's order.
    if (IsScrambled(encoding)) vk_SaveContainer::Scramble(bytes, -1, vk_SaveContainer::SaveKey());
    if (IsChecked(encoding) && !vk_SaveContainer::StripChecksumHeader(bytes)) return vk_FileStatus::Corrupted;
    return vk_FileStatus::Ok;
}

bool vk_FileManager::WriteData(const std::string& path, std::string& bytes, vk_FileEncoding encoding, bool append) {
    // Without an owner that has both names, nothing is written and nothing is logged.
    if (!saveFolderOwner || saveFolderOwner->GetPublisherName().empty() || saveFolderOwner->GetGameName().empty())
        return false;
    if (append && encoding != vk_FileEncoding::Plain) {
        // A container has no append form: decode what is there, join, encode afresh.
        std::string old;
        // For example, a checked file holding "ab" with new bytes "cd" decodes to "ab", and "abcd"
        // is encoded and written whole. A missing or corrupted old file leaves the new bytes
        // alone, and a missing one is logged unless quiet.
        if (ReadData(path, old, encoding) == vk_FileStatus::Ok) bytes.insert(0, old);
        append = false;
    }
    // The header goes on before scrambling, so ReadData finds it again after unscrambling.
    if (IsChecked(encoding)) vk_SaveContainer::AddChecksumHeader(bytes);
    if (IsScrambled(encoding)) vk_SaveContainer::Scramble(bytes, +1, vk_SaveContainer::SaveKey());
    for (auto writer = writers.rbegin(); writer != writers.rend(); ++writer)
        if ((*writer)->WriteAll(path, bytes, append)) return true;
    if (!quiet) LogMessage("Error while saving data to file %s.", path.c_str());
    return false;
}

vk_FileStatus vk_FileManager::Exists(const std::string& path) const {
    // The first reader to answer decides the result, and Report passes it to the observer.
    for (const auto& reader : readers)
        if (reader->Exists(path)) return Report(path, vk_FileStatus::Ok);
    return Report(path, vk_FileStatus::NotFound);
}

vk_FileStatus vk_FileManager::OpenFile(const std::string& path, vk_FileHandle& out) const {
    for (const auto& reader : readers) {
        if (vk_FileHandle handle = reader->OpenFile(path)) {
            out = std::move(handle);
            return Report(path, vk_FileStatus::Ok);
        }
    }
    return Report(path, vk_FileStatus::NotFound);
}

vk_FileStatus vk_FileManager::OpenStream(const std::string& path, std::shared_ptr<vk_InStreamInterface>& out) const {
    for (const auto& reader : readers) {
        if (auto stream = reader->OpenStream(path)) {
            out = std::move(stream);
            return Report(path, vk_FileStatus::Ok);
        }
    }
    return Report(path, vk_FileStatus::NotFound);
}

vk_FileStatus vk_FileManager::Report(const std::string& path, vk_FileStatus status) const {
    if (lookupObserver) lookupObserver->OnLookup(path, status == vk_FileStatus::Ok);
    return status;
}

void vk_FileManager::Remove(const std::string& path) {
    for (auto writer = writers.rbegin(); writer != writers.rend(); ++writer)
        if ((*writer)->Remove(path)) return;
}

vk_FileStatus vk_FileManager::ReadIntoReader(const std::string& path, vk_BinaryReader& reader) {
    std::string bytes;
    const vk_FileStatus status = ReadData(path, bytes, vk_FileEncoding::Plain);
    // On failure the reader keeps whatever it held before.
    if (status == vk_FileStatus::Ok) reader.Assign(std::move(bytes));
    return status;
}

std::unique_ptr<vk_Data> vk_FileManager::LoadDocument(const std::string& path, vk_FileEncoding encoding) {
    std::string bytes;
    // NotFound and Corrupted both give null, just as a parse failure does.
    if (ReadData(path, bytes, encoding) != vk_FileStatus::Ok) return nullptr;
    return vk_JsonParser().Parse(bytes);
}

bool vk_FileManager::SaveDocument(const std::string& path, const vk_Data& table, vk_FileEncoding encoding,
                                  bool compact) {
    std::string text = vk_JsonWriter().Write(table, compact);
    // Always rewrites the whole file; it never appends.
    return WriteData(path, text, encoding, false);
}

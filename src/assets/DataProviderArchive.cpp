/*
 * Serves files from a ZIP archive that is opened through the file manager, using ZIP library
 * callbacks that run the C stream library on the handle the manager gives back. The constructor
 * walks the central directory once. It keeps exact entry names for Exists and a lower-cased
 * name-to-position index for ReadAll. ReadAll jumps to the indexed position, ReadStored pulls the
 * raw stored bytes, and Decode decrypts them with vk_ZipCipher when the entry is flagged, stores
 * or inflates them, and checks size and CRC. One unzFile handle is shared by every read and closed
 * in the destructor.
 */
#include "assets/DataProviderArchive.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>

#include "assets/FileManager.h"
#include "assets/ZipCipher.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"

// The cast to unsigned char keeps bytes above 127 out of the negative values std::tolower does not
// accept.
std::string vk_LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

// File functions for the ZIP library: the archive is opened through the file
// manager (so it is found by the providers before it); everything else is the
// C stream library on the handle it gave.
voidpf OpenThroughFileManager(voidpf opaque, const void* filename, int mode) {
    // Only plain read opens are served; a write or create request, or a null name, returns null
    // and the ZIP library treats the open as failed.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) return nullptr;
    vk_FileHandle handle;
    // The status is not needed: the handle stays empty when no reader has the file. release()
    // hands the FILE to the ZIP library, which gives it back to CloseFile.
    static_cast<const vk_FileManager*>(opaque)->OpenFile(static_cast<const char*>(filename), handle);
    return handle.release();
}

uLong ReadFile(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(std::fread(buffer, 1, size, static_cast<FILE*>(stream)));
}

// Reports zero bytes written, so nothing can be written to the archive through these callbacks.
uLong WriteFile(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellFile(voidpf, voidpf stream) { return static_cast<ZPOS64_T>(vk_TellFile(static_cast<FILE*>(stream))); }

// Maps the ZIP library's origin codes onto stdio ones, treating any other code as SEEK_SET, and
// answers 0 or -1 as the library expects.
long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
    if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
    return vk_SeekFile(static_cast<FILE*>(stream), static_cast<int64_t>(offset), whence) ? 0 : -1;
}

int CloseFile(voidpf, voidpf stream) { return std::fclose(static_cast<FILE*>(stream)); }

int ErrorFile(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

}  // namespace

vk_DataProviderArchive::vk_DataProviderArchive(const vk_FileManager& manager, const std::string& baseName,
                                               std::string archivePassword)
    : password(std::move(archivePassword)) {
    const std::string archivePath = vk_NormalizeSlashes(baseName) + ".pck";
    // A missing archive returns with `zip` still null and logs nothing, so IsOpen is false and
    // every ReadAll fails.
    if (manager.Exists(archivePath) != vk_FileStatus::Ok) return;

    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenThroughFileManager;
    functions.zread_file = ReadFile;
    functions.zwrite_file = WriteFile;
    functions.ztell64_file = TellFile;
    functions.zseek64_file = SeekFile;
    functions.zclose_file = CloseFile;
    functions.zerror_file = ErrorFile;
    // The const_cast is needed only because `opaque` is a non-const pointer;
    // OpenThroughFileManager casts it back to const before use.
    functions.opaque = const_cast<vk_FileManager*>(&manager);
    unzFile file = unzOpen2_64(archivePath.c_str(), &functions);
    unz_global_info64 info{};
    if (!file || unzGetGlobalInfo64(file, &info) != UNZ_OK) {
        LogMessage("Error: the archive %s could not be opened; its files are not found.", archivePath.c_str());
        if (file) unzClose(file);
        return;
    }
    // Set only after the archive and its global info were read, so a failed open leaves the
    // provider empty.
    zip = file;
    archive = archivePath;

    int status = unzGoToFirstFile(file);
    ZPOS64_T listed = 0;
    // Ends at the directory's entry count or at the first failed step; `listed` then counts how
    // many entries were handled.
    for (; listed < info.number_entry && status == UNZ_OK; ++listed) {
        char name[512];
        if (unzGetCurrentFileInfo64(file, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // The library leaves a name unterminated when it fills the buffer, so this forces a
        // terminator and cuts longer names to 511 characters.
        name[sizeof name - 1] = 0;
        entries.insert(name);
        unz64_file_pos position{};
        // emplace keeps the first entry of each lower-cased name. An entry whose position cannot
        // be taken stays in `entries` but not in `index`, so Exists is true for it while ReadAll
        // is false.
        if (unzGetFilePos64(file, &position) == UNZ_OK)
            index.emplace(vk_LowerCase(name), EntryPosition{position.pos_in_zip_directory, position.num_of_file});
        status = unzGoToNextFile(file);
    }
    if (listed < info.number_entry)
        LogMessage("Error: the archive %s is damaged: only %llu of its %llu files are listed.", archivePath.c_str(),
                   static_cast<unsigned long long>(listed), static_cast<unsigned long long>(info.number_entry));
}

vk_DataProviderArchive::~vk_DataProviderArchive() {
    if (zip) {
        // Any entry still open is closed before the archive itself.
        unzCloseCurrentFile(zip);
        unzClose(zip);
    }
}

// Exact match, unlike ReadAll: "Assets/A.png" exists only if stored with exactly that spelling.
bool vk_DataProviderArchive::Exists(const std::string& path) const { return entries.count(path) != 0; }

bool vk_DataProviderArchive::ReadAll(const std::string& path, std::string& bytes) const {
    const std::string name = vk_LowerCase(vk_NormalizeSlashes(path));
    // Any name containing ".pck", such as "assets/data.pck", is refused, so no archive is ever
    // read out of an archive.
    if (!zip || name.find(".pck") != std::string::npos) return false;
    auto found = index.find(name);
    if (found == index.end()) return false;

    unz64_file_pos position{found->second.directoryOffset, found->second.fileNumber};
    // The saved directory position avoids a scan of the central directory.
    if (unzGoToFilePos64(zip, &position) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    bytes.clear();
    std::string stored;
    // Raw bytes first, then decryption, inflation and checks; a failure at any stage empties
    // `bytes`.
    if (!ReadStored(info, stored) || !Decode(info, stored, bytes)) {
        bytes.clear();
        // Once per entry: the file manager may ask again, and the answer stays the same.
        if (reported.insert(name).second)
            LogMessage("Error: the file %s in the archive %s cannot be read: it is damaged or packed with another "
                       "password.",
                       path.c_str(), archive.c_str());
        return false;
    }
    return true;
}

// The entry's bytes as stored (the ZIP library cannot decrypt): read raw, and
// only as many as the directory says there are.
bool vk_DataProviderArchive::ReadStored(const unz_file_info64& info, std::string& stored) const {
    int method = 0;
    int level = 0;
    // The final 1 asks for raw mode, so the library returns the bytes as stored, without inflating
    // them; method and level are not used.
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return false;
    bool complete = true;
    char chunk[65536];
    while (complete) {
        const int got = unzReadCurrentFile(zip, chunk, sizeof chunk);
        // The read stops as incomplete as soon as the bytes would pass the directory size. For
        // example, with a compressed size of 100000, reads of 65536 and 34464 bytes are followed
        // by 0, and the entry is complete; one extra byte would fail it.
        if (got < 0 || stored.size() + static_cast<uint64_t>(got) > info.compressed_size) complete = false;
        if (got <= 0) break;
        stored.append(chunk, static_cast<size_t>(got));
    }
    unzCloseCurrentFile(zip);
    return complete && stored.size() == info.compressed_size;
}

// Decrypts and inflates; the result must have the stored size and CRC.
bool vk_DataProviderArchive::Decode(const unz_file_info64& info, std::string& stored, std::string& bytes) const {
    size_t start = 0;
    // Bit 0 of the general-purpose flag marks an encrypted entry; the 12 bytes that go first are
    // its encryption header.
    if (info.flag & 1) {
        if (password.empty() || stored.size() < 12) return false;
        vk_ZipCipher cipher(password);
        // The header bytes are decrypted too, because the cipher state must pass through them
        // before the data.
        for (char& c : stored) c = static_cast<char>(cipher.Decrypt(static_cast<unsigned char>(c)));
        // The last header byte tells a wrong password early.
        const unsigned check = (info.flag & 8) ? (info.dosDate >> 8) & 0xff : (info.crc >> 24) & 0xff;
        // A header byte that differs means a wrong or missing password, which is caught before
        // inflating.
        if (static_cast<unsigned char>(stored[11]) != check) return false;
        start = 12;
    }
    const uint64_t expected = info.uncompressed_size;
    if (info.compression_method == 0) {
        // Stored entries are copied whole, from just past any encryption header.
        bytes.assign(stored, start);
    } else if (info.compression_method == Z_DEFLATED) {
        z_stream stream{};
        // Negative window bits select raw deflate, without the zlib wrapper, which is how ZIP
        // stores deflated entries.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
        stream.next_in = reinterpret_cast<Bytef*>(stored.data() + start);
        stream.avail_in = static_cast<uInt>(stored.size() - start);
        int status = Z_OK;
        char chunk[65536];
        // Inflation stops once the output passes the expected size, so a lying entry cannot grow
        // without bound; such output then fails the size check below.
        while (status == Z_OK && bytes.size() <= expected) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            status = inflate(&stream, Z_NO_FLUSH);
            bytes.append(chunk, sizeof chunk - stream.avail_out);
        }
        inflateEnd(&stream);
        // Truncated or damaged input, or a stop at the size limit, ends without Z_STREAM_END and
        // fails.
        if (status != Z_STREAM_END) return false;
    } else {
        return false;
    }
    // The size and the CRC of the decoded bytes must both match the directory.
    return bytes.size() == expected &&
           crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) == info.crc;
}

/*
 * Packs files into a ZIP archive that is built in a temporary file beside the target and moved
 * into place only at the end. vk_ArchivePacker owns the open minizip handle and the first error;
 * callers construct it, call Add for each entry, then call Finish, and any failure closes and
 * deletes the temporary file. Add deflates and CRCs each entry itself, optionally prepends a
 * header and encrypts it, and hands minizip the finished bytes raw. vk_PackGameFolder walks the
 * assets folder, sorts the names, sets sounds and video files aside as loose groups, packs the
 * rest and collects warnings.
 */
#include "pack/ArchivePacker.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include "assets/DataProviderArchive.h"
#include "assets/ZipCipher.h"
#include "foundation/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// zipWriteInFileInZip and zlib take 32-bit lengths.
constexpr size_t chunkSize = size_t{1} << 20;

// Raw deflate (no zlib header), as ZIP entries hold it.
bool Deflate(const std::string& plain, std::string& packed) {
    // Zeroed so zlib uses its default allocators; the negative window bits select a raw stream.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    packed.clear();
    size_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        // Input is handed over in pieces of at most 1 MiB once the previous piece is used up; e.g.
        // 2.5 MiB goes in as 1, 1 and 0.5 MiB. With empty input the first call already finishes.
        if (stream.avail_in == 0 && consumed < plain.size()) {
            const size_t count = std::min(chunkSize, plain.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + consumed));
            stream.avail_in = static_cast<uInt>(count);
            consumed += count;
        }
        const size_t used = packed.size();
        // Room for one more chunk, trimmed afterwards to what deflate actually wrote.
        packed.resize(used + chunkSize);
        stream.next_out = reinterpret_cast<Bytef*>(packed.data() + used);
        stream.avail_out = static_cast<uInt>(chunkSize);
        status = deflate(&stream, consumed == plain.size() ? Z_FINISH : Z_NO_FLUSH);
        packed.resize(used + chunkSize - stream.avail_out);
    }
    deflateEnd(&stream);
    // Anything but reaching the end of the stream counts as failure.
    return status == Z_STREAM_END;
}

}  // namespace

// ---- one archive --------------------------------------------------------------

vk_ArchivePacker::vk_ArchivePacker(std::string path, std::string archivePassword)
    : archivePath(std::move(path)), temporaryPath(archivePath + ".vktmp"), password(std::move(archivePassword)) {
    // On failure `error` is set here, so every later Add and Finish returns it without touching
    // the null handle.
    zip = zipOpen64(temporaryPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) error = "cannot create " + temporaryPath + ": " + std::strerror(errno);
}

// The handle is still open only if Finish was never reached, so an abandoned packer leaves no
// temporary file behind.
vk_ArchivePacker::~vk_ArchivePacker() {
    if (zip) {
        zipClose(zip, nullptr);
        std::remove(temporaryPath.c_str());
    }
}

// Keeps the first error, and nulling `zip` stops the destructor from closing it a second time.
std::string vk_ArchivePacker::Fail(std::string why) {
    if (error.empty()) error = std::move(why);
    if (zip) {
        zipClose(zip, nullptr);
        zip = nullptr;
        std::remove(temporaryPath.c_str());
    }
    return error;
}

std::string vk_ArchivePacker::Add(const std::string& name, const std::string& bytes, bool encrypted) {
    if (!error.empty()) return error;
    if (name.empty() || name.find('\0') != std::string::npos)
        return Fail("entry name \"" + name + "\" is empty or holds a zero byte");
    if (name.size() > vk_maxEntryName)
        return Fail("entry name \"" + name + "\" is longer than " + std::to_string(vk_maxEntryName) + " bytes");

    // The CRC of the plain bytes, needed later because minizip only ever sees the stored bytes.
    const unsigned long crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    std::string stored;
    if (!Deflate(bytes, stored)) return Fail("cannot compress entry " + name);
    // Encryption needs both the caller's request and a non-empty password.
    const bool secret = encrypted && !password.empty();
    if (secret) {
        // Twelve header bytes, random but for the last two: the high word of the
        // CRC, by which a reader tells a wrong password.
        std::string header(12, '\0');
        // The top byte of each 32-bit draw from the member generator.
        for (size_t i = 0; i < 10; ++i) header[i] = static_cast<char>(random() >> 24);
        header[10] = static_cast<char>(crc >> 16);
        header[11] = static_cast<char>(crc >> 24);
        // The header goes in front before encrypting, so the cipher runs over header and data as
        // one stream in that order.
        stored.insert(0, header);
        vk_ZipCipher cipher(password);
        for (char& c : stored) c = static_cast<char>(cipher.Encrypt(static_cast<unsigned char>(c)));
    }

    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;  // a fixed date: the same files pack to the same entries
    info.tmz_date.tm_mday = 1;
    // The stored size includes the 12 header bytes, so either size reaching 0xffffffff switches
    // the entry to ZIP64.
    const int zip64 = std::max(bytes.size(), stored.size()) >= 0xffffffffu ? 1 : 0;
    // Written raw: the library frames the entry; bit 0 of the flags marks it encrypted.
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                secret ? 1 : 0, zip64) != ZIP_OK)
        return Fail("cannot add entry " + name + " to " + temporaryPath);
    // Pieces of at most 1 MiB, because zipWriteInFileInZip takes an unsigned length.
    for (size_t done = 0; done < stored.size(); done += chunkSize) {
        const unsigned count = static_cast<unsigned>(std::min(chunkSize, stored.size() - done));
        if (zipWriteInFileInZip(zip, stored.data() + done, count) != ZIP_OK)
            return Fail("cannot write entry " + name + " to " + temporaryPath);
    }
    // A raw entry needs its uncompressed size and CRC supplied here.
    if (zipCloseFileInZipRaw64(zip, bytes.size(), crc) != ZIP_OK)
        return Fail("cannot write entry " + name + " to " + temporaryPath);
    return {};
}

std::string vk_ArchivePacker::Finish() {
    if (!error.empty()) return error;
    // zipClose writes the central directory; `zip` is nulled so the destructor does not close it
    // again.
    const int closed = zipClose(zip, nullptr);
    zip = nullptr;
    if (closed != ZIP_OK) {
        std::remove(temporaryPath.c_str());
        return error = "cannot write " + temporaryPath;
    }
    // Replaces an archive of that name in one step on every system.
    if (!vk_ReplaceFile(temporaryPath, archivePath)) {
        error = "cannot move " + temporaryPath + " to " + archivePath + ": " + std::strerror(errno);
        // On success `error` stays empty, so Finish returns "".
        std::remove(temporaryPath.c_str());
    }
    return error;
}

// ---- whole archives -----------------------------------------------------------

std::string vk_PackEntries(const std::string& archivePath, const std::vector<vk_PackEntry>& entries,
                           const std::string& password) {
    // The first failing Add ends the loop; the packer's destructor then deletes the temporary
    // file.
    vk_ArchivePacker packer(archivePath, password);
    for (const vk_PackEntry& entry : entries)
        if (std::string error = packer.Add(entry.name, entry.bytes, entry.encrypted); !error.empty()) return error;
    return packer.Finish();
}

namespace {

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Only badbit is checked, since reading to the end of the file is expected to set eof.
    return !file.bad();
}

// The same file, whether or not it exists yet.
bool SamePath(const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    return fs::weakly_canonical(a, ignored) == fs::weakly_canonical(b, ignored);
}

// The kinds of file the engine opens only on the disk, in the order they are reported.
enum LooseKind : size_t { sounds, videoFiles, looseKinds };

// One empty group for each kind, indexed by `LooseKind`.
std::vector<vk_LooseGroup> LooseGroups() {
    // Listed in the same order as `LooseKind`, so `loose[kind]` picks the right group.
    return {{"sounds", "the audio library plays them from the disk, never from the archive", {}},
            {"video files", "clips and their alpha are streamed from the disk, never from the archive", {}}};
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sounds and clips share the ".ogg" extension: a clip's first page holds the
// Theora identification header, which a sound's never does.
bool HoldsTheora(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file that cannot be opened or is short gives a smaller or empty head, so it counts as a
    // sound.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return head.find("\x80theora") != std::string::npos;
}

// Which kind of loose-only file `name` is, or `looseKinds` for a file the archive can hold.
LooseKind LooseKindOf(const std::string& name, const fs::path& path) {
    // Lower-cased so that ".OGG" and ".Zalpha" match too.
    const std::string lower = vk_LowerCase(name);
    if (EndsWith(lower, ".zalpha") || EndsWith(lower, ".oggalpha")) return videoFiles;
    if (EndsWith(lower, ".ogg")) return HoldsTheora(path) ? videoFiles : sounds;
    return looseKinds;
}

}  // namespace

// E.g. one file in "sounds" gives "1 sound stays loose: ..." and two give "2 sounds stay loose:
// ...".
std::string vk_DescribeLoose(const vk_LooseGroup& group) {
    const size_t count = group.files.size();
    std::string kind = group.kind;
    if (count == 1 && !kind.empty() && kind.back() == 's') kind.pop_back();
    return std::to_string(count) + " " + kind + (count == 1 ? " stays" : " stay") + " loose: " + group.why;
}

vk_PackReport vk_PackGameFolder(const std::string& gameFolder, const std::string& archivePath,
                                const std::string& password) {
    vk_PackReport report;
    const fs::path assets = fs::path(gameFolder) / "assets";
    std::error_code failure;
    if (!fs::is_directory(assets, failure)) {
        report.error = "no assets folder in " + gameFolder;
        return report;
    }

    // Gather first, so that the archive being written is never among the files.
    std::vector<std::pair<std::string, fs::path>> files;
    // A listing error stops the walk and is reported below, before anything is packed.
    fs::recursive_directory_iterator walk(assets, failure), end;
    for (; !failure && walk != end; walk.increment(failure)) {
        std::error_code ignored;
        if (!walk->is_regular_file(ignored)) continue;
        // E.g. <assets>/ui/Button.png becomes "assets/ui/Button.png".
        const std::string name = "assets/" + walk->path().lexically_relative(assets).generic_string();
        // Skips both the archive and its temporary file, so packing into the assets folder never
        // packs its own output.
        if (name == "assets/data.pck" || SamePath(walk->path(), archivePath) ||
            SamePath(walk->path(), archivePath + ".vktmp"))
            continue;
        files.emplace_back(name, walk->path());
    }
    if (failure) {
        report.error = "cannot list " + assets.string() + ": " + failure.message();
        return report;
    }
    // Sorting by name makes the archive order and the report identical from run to run.
    std::sort(files.begin(), files.end());

    vk_ArchivePacker packer(archivePath, password);
    std::map<std::string, std::string> byLowerName;  // lower-cased name -> first name packed
    std::vector<vk_LooseGroup> loose = LooseGroups();
    for (const auto& [name, path] : files) {
        // Loose-only files are never read or packed; they are only listed.
        if (const LooseKind kind = LooseKindOf(name, path); kind != looseKinds) {
            loose[kind].files.push_back(name);
            continue;
        }
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            report.error = "cannot read " + path.string();
            return report;
        }
        // Entries are encrypted whenever the password is non-empty.
        if (std::string error = packer.Add(name, bytes); !error.empty()) {
            report.error = error;
            return report;
        }
        report.entries.push_back(name);
        report.bytes += bytes.size();

        // Packed all the same (the archive mirrors the folder), but worth a word.
        const std::string lower = vk_LowerCase(name);  // as the engine looks names up
        // The checks are exclusive: a name warned for ".pck" or a backslash is never entered in
        // byLowerName.
        if (lower.find(".pck") != std::string::npos)
            report.warnings.push_back(name + ": names containing \".pck\" are never read from the archive");
        else if (name.find('\\') != std::string::npos)
            report.warnings.push_back(name + ": a backslash in a name is read as a folder separator");
        else if (auto [first, added] = byLowerName.emplace(lower, name); !added)
            report.warnings.push_back(name + ": hidden by " + first->second + " (names differ only in case)");
    }
    // Only kinds that have files are reported, always sounds before video files.
    for (vk_LooseGroup& group : loose)
        if (!group.files.empty()) report.leftLoose.push_back(std::move(group));
    // Entries already listed stay in the report even when Finish fails and no archive appears.
    report.error = packer.Finish();
    return report;
}

#include "platform/OggDecoder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>
#include <utility>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace {

size_t ReadFile(void* target, size_t size, size_t count, void* file) {
    return std::fread(target, size, count, static_cast<std::FILE*>(file));
}

int SeekFile(void* file, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), whence);
}

int CloseFile(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }

long TellFile(void* file) { return static_cast<long>(ftello(static_cast<std::FILE*>(file))); }

constexpr ov_callbacks fileCallbacks = {ReadFile, SeekFile, CloseFile, TellFile};

// What libvorbisfile's error codes mean.
const char* VorbisErrorText(long code) {
    switch (code) {
        case OV_HOLE: return "a gap in the data";
        case OV_EREAD: return "the file could not be read";
        case OV_EFAULT: return "the decoder failed";
        case OV_EIMPL: return "a feature the decoder does not have";
        case OV_EINVAL: return "invalid data";
        case OV_ENOTVORBIS: return "not Ogg Vorbis data";
        case OV_EBADHEADER: return "a damaged Vorbis header";
        case OV_EVERSION: return "an unknown Vorbis version";
        case OV_ENOTAUDIO: return "not audio data";
        case OV_EBADPACKET: return "a damaged packet";
        case OV_EBADLINK: return "a damaged link between sections";
        case OV_ENOSEEK: return "the stream cannot seek";
        default: return "an unknown decoder error";
    }
}
constexpr int bigEndian = std::endian::native == std::endian::big ? 1 : 0;

// An Ogg stream ends with a page flagged as its last, right at the end of the
// file; a file cut short ends in the middle of a page, or after one that is
// not the last. The decoder would just play less: this is how it is noticed.
bool EndsCleanly(std::FILE* file) {
    constexpr off_t longestPage = 27 + 255 + 255 * 255;
    if (fseeko(file, 0, SEEK_END) != 0) return true;  // cannot tell
    const off_t size = ftello(file);
    const off_t tail = std::min(size, longestPage);
    std::vector<unsigned char> bytes(static_cast<size_t>(tail));
    const bool read = fseeko(file, size - tail, SEEK_SET) == 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fseeko(file, 0, SEEK_SET);
    if (!read) return true;
    const size_t end = bytes.size();
    for (size_t at = end >= 27 ? end - 27 + 1 : 0; at-- > 0;) {
        if (std::memcmp(&bytes[at], "OggS", 4) != 0) continue;
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > end) continue;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        if (at + 27 + segments + body == end) return (bytes[at + 5] & 0x04) != 0;  // the last page's flag
    }
    return false;
}

// The library's open, in a frame of its own so that leak checkers can be told
// about a leak inside it: libvorbisfile 1.3.7 loses a few bytes (its list of
// stream serial numbers) when an open fails after the first page.
[[gnu::noinline]] int OpenVorbisFile(std::FILE* file, OggVorbis_File* vorbis) {
    return ov_open_callbacks(file, vorbis, nullptr, 0, fileCallbacks);
}

}  // namespace

std::unique_ptr<vk_OggDecoder> vk_OggDecoder::OpenFile(const std::string& path, bool loop, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error) *error = "the file could not be opened";
        return nullptr;
    }
    return Open(file, loop, error);
}

std::unique_ptr<vk_OggDecoder> vk_OggDecoder::Open(std::FILE* file, bool loop, std::string* error) {
    if (!file) return nullptr;
    std::unique_ptr<vk_OggDecoder> decoder(new vk_OggDecoder());
    if (!EndsCleanly(file)) {
        decoder->problem = "the file ends early";
        decoder->problemSeen = true;
    }
    decoder->vorbis = std::make_unique<OggVorbis_File>();
    if (const int opened = OpenVorbisFile(file, decoder->vorbis.get()); opened < 0) {
        std::fclose(file);  // a failed open leaves the file to its caller
        if (error) *error = VorbisErrorText(opened);
        return nullptr;
    }
    decoder->opened = true;  // from here on the file closes with the stream
    const vorbis_info* info = ov_info(decoder->vorbis.get(), -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < minRate || info->rate > maxRate) {
        if (error) *error = "not one or two channels at a plausible rate";
        return nullptr;
    }
    decoder->loop = loop;
    decoder->channels = info->channels;
    decoder->rate = info->rate;
    return decoder;
}

vk_OggDecoder::~vk_OggDecoder() {
    if (opened) ov_clear(vorbis.get());
}

size_t vk_OggDecoder::Read(int16_t* out, size_t frames) {
    const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
    size_t done = 0;
    while (done < frames && !ended) {
        const size_t most = static_cast<size_t>(INT_MAX) / frameBytes * frameBytes;
        const size_t wanted = std::min((frames - done) * frameBytes, most);
        int section = 0;
        const long got = ov_read(vorbis.get(), reinterpret_cast<char*>(out + done * static_cast<size_t>(channels)),
                                 static_cast<int>(wanted), bigEndian, 2, 1, &section);
        bool endOfFile = got == 0;
        if (got > 0) {
            // A chained section may change the format; its samples would play
            // at the wrong speed or channel count, so the file ends before it.
            const vorbis_info* info = ov_info(vorbis.get(), -1);
            endOfFile = !info || info->channels != channels || info->rate != rate;
            if (!endOfFile) {
                const size_t gotFrames = static_cast<size_t>(got) / frameBytes;
                done += gotFrames;
                passFrames += gotFrames;
                continue;
            }
        }
        if (got < 0 && !problemSeen) {
            problem = VorbisErrorText(got);
            problemSeen = true;
        }
        if (got == OV_HOLE) continue;  // damaged pages are skipped; decoding goes on after them
        // Other errors are sections that cannot be decoded: the stream ends. A
        // loop that gave no sample at all would spin forever: it ends too.
        if (endOfFile && loop && passFrames > 0 && Rewind()) continue;
        ended = true;
    }
    return done;
}

std::string vk_OggDecoder::TakeProblem() { return std::exchange(problem, std::string()); }

bool vk_OggDecoder::Rewind() {
    // An exact seek to the first sample keeps the loop seam sample-accurate.
    if (ov_pcm_seek(vorbis.get(), 0) != 0) {
        ended = true;
        return false;
    }
    ended = false;
    passFrames = 0;
    return true;
}

#pragma once
// Decodes an Ogg Vorbis stream piece by piece (never the whole file at once)
// into 16-bit samples, wrapping a looping stream to its start without a gap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct OggVorbis_File;

class vk_OggDecoder {
public:
    // Rates outside this range are not plausible sound files.
    static constexpr long minRate = 1000;
    static constexpr long maxRate = 384000;

    // Takes `file` over (it is closed whatever the outcome). Null unless it
    // holds an Ogg Vorbis stream of one or two channels at a plausible rate;
    // then `error`, when given, says why.
    static std::unique_ptr<vk_OggDecoder> Open(std::FILE* file, bool loop, std::string* error = nullptr);
    static std::unique_ptr<vk_OggDecoder> OpenFile(const std::string& path, bool loop, std::string* error = nullptr);
    ~vk_OggDecoder();
    vk_OggDecoder(const vk_OggDecoder&) = delete;
    vk_OggDecoder& operator=(const vk_OggDecoder&) = delete;

    int GetChannels() const { return channels; }
    long GetRate() const { return rate; }

    // Writes up to `frames` frames of interleaved signed 16-bit samples in host
    // byte order and answers how many. Fewer than asked only at the end of a
    // stream, which a looping stream reaches only when it is broken: no sample,
    // a failed seek, an undecodable section, or a chained section in another
    // format than the first.
    size_t Read(int16_t* out, size_t frames);
    bool AtEnd() const { return ended; }
    // Back to the first sample; false (and at the end) when the stream cannot seek.
    bool Rewind();
    // The first problem met in the data (a gap, an undecodable section), once.
    std::string TakeProblem();

private:
    vk_OggDecoder() = default;

    std::unique_ptr<OggVorbis_File> vorbis;
    bool opened = false;
    bool loop = false;
    int channels = 0;
    long rate = 0;
    bool ended = false;
    size_t passFrames = 0;  // frames read since the start of this pass over the file
    std::string problem;
    bool problemSeen = false;
};

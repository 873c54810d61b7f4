#pragma once
// Reads the frames of the first Theora stream of an Ogg file, page by page
// from a stream of the file manager; other logical streams are skipped. Every
// loop ends with the file: a damaged or endless-looking file cannot hang it.

#include <theora/theoradec.h>

#include <cstdint>
#include <memory>
#include <string>

class vk_InStreamInterface;

class vk_TheoraStream {
public:
    // Frames larger than this on either side are refused before the decoder
    // reserves memory for them: a 4096 x 4096 frame already needs 64 MiB as
    // pixels, and no clip of a 1024 x 768 game is near it.
    static constexpr uint32_t maxSide = 4096;

    // `label` names the file in log lines.
    vk_TheoraStream(std::shared_ptr<vk_InStreamInterface> stream, std::string label);
    ~vk_TheoraStream();
    vk_TheoraStream(const vk_TheoraStream&) = delete;
    vk_TheoraStream& operator=(const vk_TheoraStream&) = delete;

    // Reads the three headers of the first Theora stream and makes the
    // decoder; false (with one log line) when the file holds no playable one.
    bool Open();
    // Back to the first frame: the file is read again from its start. False
    // when it cannot be (the stream no longer seeks or reads as it did).
    bool Rewind();
    // Decodes the next frame; false at the end of the stream. A frame the
    // decoder refuses still counts, keeping the previous image. With `keep`
    // the image is fetched for `GetImage`.
    bool NextFrame(bool keep);

    // The image of the last frame decoded with `keep`; planes of the coded frame size.
    const th_ycbcr_buffer& GetImage() const { return image; }
    bool HasImage() const { return hasImage; }
    float GetFps() const;
    // The coded frame size, not the picture region.
    int32_t GetWidth() const { return static_cast<int32_t>(info.frame_width); }
    int32_t GetHeight() const { return static_cast<int32_t>(info.frame_height); }
    th_pixel_fmt GetPixelFormat() const { return info.pixel_fmt; }
    const std::string& GetLabel() const { return label; }

private:
    bool ReadHeaders(bool quiet);
    // The next page of any stream into `page`; false at the end of the file.
    bool NextPage(ogg_page& page);
    // The next packet of the Theora stream; false at the end of the file.
    bool NextPacket(ogg_packet& packet);
    void Release();
    bool Fail(bool quiet, const char* why);

    std::shared_ptr<vk_InStreamInterface> stream;
    std::string label;
    ogg_sync_state sync;
    ogg_stream_state theora;
    bool haveStream = false;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    th_ycbcr_buffer image{};
    bool hasImage = false;
    bool refusalLogged = false;
};

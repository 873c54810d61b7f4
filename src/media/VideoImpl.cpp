/*
 * Adapts the clip decoder to the video interface. Open finds the colour stream, and an alpha
 * stream if one opens, through the file manager and hands them to the decoder. Every other call
 * forwards to the decoder, doing nothing or answering false or zero while none is open.
 */
#include "media/VideoImpl.h"

#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "media/ClipDecoder.h"
#include "media/Video.h"

vk_VideoImpl_Ogg::vk_VideoImpl_Ogg() = default;

vk_VideoImpl_Ogg::~vk_VideoImpl_Ogg() = default;

bool vk_VideoImpl_Ogg::Open(const std::string& resourceName) {
    // The earlier clip is dropped first, so a failed Open leaves nothing open and GetDecoder
    // returns null.
    decoder.reset();
    const vk_FileManager* files = GetFileManager();
    if (!files) return false;
    // Streams come only from loose files: the archive cannot be read piecewise.
    vk_ClipStreams streams;
    streams.colourName = resourceName + ".ogg";
    if (files->OpenStream(streams.colourName, streams.colour) != vk_FileStatus::Ok) {
        LogMessage("Error: video %s could not find \"%s\" ogg file!", owner ? owner->GetName().c_str() : "",
                   resourceName.c_str());
        return false;
    }
    streams.zalphaName = resourceName + ".zalpha";
    // The .oggalpha stream is tried only when no .zalpha file opens, and the decoder gets
    // whichever streams opened.
    if (files->OpenStream(streams.zalphaName, streams.zalpha) != vk_FileStatus::Ok) {
        streams.alphaVideoName = resourceName + ".oggalpha";
        files->OpenStream(streams.alphaVideoName, streams.alphaVideo);
    }
    decoder = vk_ClipDecoder::Open(std::move(streams));
    return decoder != nullptr;
}

void vk_VideoImpl_Ogg::Close() { decoder.reset(); }

// With no decoder, these report the end of the clip, so a caller stepping through frames stops at
// once.
bool vk_VideoImpl_Ogg::SkipFrame() { return decoder && decoder->SkipFrame(); }

void vk_VideoImpl_Ogg::Seek(int32_t frameIndex) {
    if (decoder) decoder->Seek(frameIndex);
}

bool vk_VideoImpl_Ogg::DecodeFrame() { return decoder && decoder->DecodeFrame(); }

void vk_VideoImpl_Ogg::GetPixels(uint8_t* buffer) const {
    if (decoder) decoder->GetPixels(buffer);
}

float vk_VideoImpl_Ogg::GetFps() const { return decoder ? decoder->GetFps() : 0.0f; }

int32_t vk_VideoImpl_Ogg::GetWidth() const { return decoder ? decoder->GetWidth() : 0; }

int32_t vk_VideoImpl_Ogg::GetHeight() const { return decoder ? decoder->GetHeight() : 0; }

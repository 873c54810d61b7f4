/*
 * A scene object that plays a clip as a texture, with optional subtitles, driven by the frame
 * clock. Start opens the clip and subtitle files once. OnProcess advances `time`, skips the frames
 * the clock has passed, and decodes the next frame into `pixels`, rebuilding the texture. Play,
 * StopPlayback and SetFrame move the clip, `frame` and the clock together through Seek and
 * DecodeAndUpload. EndOfClip posts the end trigger and restarts looped clips; Stop releases
 * everything so Start can open again.
 */
#include "media/Video.h"

#include <cmath>
#include <limits>

#include "assets/FileManager.h"
#include "foundation/ScriptHostInterface.h"
#include "render/GeneratedTexture.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"

void RegisterVideoKinds(vk_ObjectFactory& factory) { factory.RegisterKind<vk_Video>(); }

const vk_PropertyTable<vk_Video>& vk_Video::Properties() {
    using Table = vk_PropertyTable<vk_Video>;
    // Built once and shared by every video. Writing "frame" goes through SetFrame, so it seeks and
    // decodes.
    static const Table table{
        Table::Field("playing", [](auto& o) -> auto& { return o.playing; }),
        Table::Field("looped", [](auto& o) -> auto& { return o.looped; }),
        Table::Field("endtrig", [](auto& o) -> auto& { return o.endtrig; }),
        Table::Accessor<int32_t>(
            "frame", [](const vk_Video& o) { return o.frame; }, [](vk_Video& o, int32_t n) { o.SetFrame(n); }),
    };
    return table;
}

vk_Video::~vk_Video() {
    Stop();
    endtrig = vk_DataScriptFunction();
    texture.reset();
}

void vk_Video::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    Properties().Read(*this, table);
}

void vk_Video::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    Properties().Describe(*this, out);
}

void vk_Video::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    Properties().Write(*this, table);
}

// With a texture, this is the frame rect for the current draw state; otherwise it is the base
// rect.
vk_Rect vk_Video::GetDrawRect() const { return texture ? texture->GetFrameRect(drawState) : vk_Object::GetDrawRect(); }

void vk_Video::ResetDefaults() {
    if (impl) impl->Close();
    impl.reset();
    if (subtitles) subtitles->Reset();
    subtitles.reset();
    playing = looped = false;
    time = frameDuration = 0.0f;
    frame = 0;
}

// ---- opening and closing -------------------------------------------------------

void vk_Video::Start() {
    // Repeated calls do nothing until Stop clears `started`.
    if (started) return;
    started = true;
    OpenClip();
}

void vk_Video::OpenClip() {
    vk_FileManager* files = GetFileManager();
    if (!files) return;
    if (files->Exists(res + ".ogg") == vk_FileStatus::Ok) {
        impl = std::make_unique<vk_VideoImpl_Ogg>();
        impl->owner = this;
        // A clip that cannot be played leaves the object as one without a clip.
        if (!impl->Open(res)) impl.reset();
    }
    if (impl) {
        frameDuration = 1.0f / impl->GetFps();
        // Seeks to the frame before `frame` and decodes it, so the texture shows that frame and
        // the clock sits at its end. Example: frame 10 at 25 fps decodes frame 9 and sets time to
        // 0.4 s.
        impl->Seek(frame > 0 ? frame - 1 : 0);
        DecodeAndUpload();
        time = static_cast<float>(frame) * frameDuration;
    }
    // Subtitles are loaded even when no clip plays.
    if (files->Exists(res + ".srt") == vk_FileStatus::Ok) {
        subtitles = std::make_unique<vk_SubtitleTrack>();
        subtitles->Load(res + ".srt");
    }
    if (texture && !inputRectSet) inputRect = texture->GetFrameRect(drawState);
}

void vk_Video::Stop() {
    if (!started) return;
    texture.reset();
    if (impl) impl->Close();
    impl.reset();
    if (subtitles) subtitles->Reset();
    subtitles.reset();
    started = false;
}

// ---- playback control ------------------------------------------------------------

void vk_Video::Play(const vk_DataScriptFunction& handler) {
    // The clip is rewound without decoding; the first frame is decoded by OnProcess once the clock
    // reaches it.
    if (playing) return;
    playing = true;
    endtrig = handler;
    frame = 0;
    time = 0.0f;
    if (impl) impl->Seek(0);
    // The clock starts again, and so do the subtitles: a clip played a second
    // time shows them a second time.
    if (subtitles) subtitles->Reset();
}

void vk_Video::StopPlayback() {
    playing = false;
    frame = 0;
    time = 0.0f;
    if (subtitles) subtitles->Reset();
    if (!impl) return;
    // Rewinds and shows the first frame again.
    impl->Seek(0);
    DecodeAndUpload();
}

void vk_Video::SetFrame(int32_t index) {
    if (index == frame) return;
    playing = false;
    frame = index;
    time = 0.0f;
    if (!impl) return;
    impl->Seek(index);
    DecodeAndUpload();
}

void vk_Video::OnDisplayModeChanged(bool recursive) {
    vk_Object::OnDisplayModeChanged(recursive);
    if (!impl) return;
    // Decodes `frame` again to rebuild the texture, then moves `frame` and the clock past it.
    impl->Seek(frame);
    DecodeAndUpload();
    frame += 1;
    time = static_cast<float>(frame) * frameDuration;
}

// ---- frame work -------------------------------------------------------------------

bool vk_Video::DecodeAndUpload() {
    if (!impl || !impl->DecodeFrame()) return false;
    const int32_t width = impl->GetWidth(), height = impl->GetHeight();
    // The buffer is zeroed because GetPixels leaves transparent pixels at zero. Example: 640 x 360
    // needs 921,600 bytes.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    impl->GetPixels(pixels.data());
    texture.reset();
    auto made = std::make_shared<vk_GeneratedTexture>();
    made->name = name + "_tex";
    // If the texture cannot be created, none is left, but the frame was still consumed, so true is
    // returned.
    if (made->CreateFromPixels(pixels.data(), width, height)) texture = std::move(made);
    return true;
}

int32_t vk_Video::TargetFrame() const {
    // Example: at 25 fps (0.04 s a frame) and a time of 0.1 s, this gives 2.5, which is cut to 2.
    const double frames = static_cast<double>(time) / static_cast<double>(frameDuration);
    if (!(frames >= 0.0)) return 0;  // also NaN
    if (frames >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(frames);
}

void vk_Video::PostEndTrigger() const {
    Post(endtrig);
}

void vk_Video::EndOfClip() {
    // `playing` is cleared first so that Play's guard does not ignore the restart.
    playing = false;
    PostEndTrigger();
    // Without a clip there is nothing to play again: the end comes once.
    if (!looped || !impl) return;
    Play(endtrig);
    DecodeAndUpload();
}

void vk_Video::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    if (!playing) return;
    if (!impl) {
        // A missing or unplayable clip ends at once, so that content waiting
        // for its end does not wait for ever.
        if (started) EndOfClip();
        return;
    }
    // A non-finite or non-positive delta is ignored, so the clock never runs back.
    if (std::isfinite(frameTime.rawDelta) && frameTime.rawDelta > 0.0f) time += frameTime.rawDelta;
    const int32_t target = TargetFrame();
    bool ended = false;
    // Frames the clock has passed are decoded without being converted.
    while (frame < target - 1) {
        if (!impl->SkipFrame()) {
            EndOfClip();
            ended = true;
            break;
        }
        ++frame;
    }
    if (subtitles) subtitles->Update(time);
    // A frame is decoded only when the clock is exactly one frame ahead. Continuing the example,
    // with frame 0 and target 2, frame 0 is skipped above, then frame 1 is decoded and shown and
    // `frame` becomes 2.
    if (ended || target - frame != 1) return;
    if (DecodeAndUpload())
        ++frame;
    else
        EndOfClip();
}

void vk_Video::OnDraw(vk_Render& render, const vk_DrawState& state) {
    // Nothing is drawn until a texture exists.
    if (texture) render.DrawTexture(texture, state);
}

// The subtitle reader over arbitrary bytes: every entry kept has its text cut
// to the line limit, and the track, played over the entries' times, shows
// and hides in turn and ends hidden after a reset.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "media/Subtitles.h"

namespace {

// Counts shows and hides; a show while one is shown, or a hide without one, is a fault.
class Watcher : public vk_Listener {
public:
    void OnMessage(const vk_MessageId&, vk_DataTable* payload) override {
        bool show = false;
        const vk_Data* value = payload ? payload->Find("show") : nullptr;
        if (!value) std::abort();
        show = value->GetType() == vk_DataType::Bool && value->GetBool();
        if (show == shown) std::abort();
        shown = show;
    }
    bool shown = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (QuietStandardOutput(), true);
    (void)quiet;
    static vk_Mediator mediator;
    Watcher watcher;
    mediator.Subscribe(msg::Command_ShowSubtitles, &watcher);
    vk_SubtitleTrack track;
    track.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.srt");
    for (const auto& entry : track.entries)
        if (entry.text_id.size() > vk_SubtitleTrack::maxLine) std::abort();
    // Every entry's start and end, in file order, then far past the last.
    for (const auto& entry : track.entries) {
        track.Update(entry.start);
        track.Update(entry.end);
    }
    track.Update(1e9f);
    track.Reset();
    if (watcher.shown || track.showing || track.current != 0) std::abort();
    return 0;
}

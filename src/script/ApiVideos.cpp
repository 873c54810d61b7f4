// Videos: play a clip with a handler for its end, stop it back to its first
// frame, pause and go on.

#include "media/Video.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void VidPlay(Args& args, int32_t, Results&) {
    if (vk_Video* video = ObjectOfKind<vk_Video>(args)) video->Play(Handler(args, 1));
}

void VidStop(Args& args, int32_t, Results&) {
    if (vk_Video* video = ObjectOfKind<vk_Video>(args)) video->StopPlayback();
}

void VidPause(Args& args, int32_t, Results&) {
    if (vk_Video* video = ObjectOfKind<vk_Video>(args)) video->Pause(Int(args, 1) > 0);
}

constexpr vk_ScriptApiEntry functions[] = {
    {"VidPlay", VidPlay},
    {"VidStop", VidStop},
    {"VidPause", VidPause},
};

}  // namespace

vk_ScriptApiFamily vk_VideoFunctions() { return functions; }

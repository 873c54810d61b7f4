// Sounds: play, stop and pause through the sound hub.

#include "media/SoundHub.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Arguments 0 and 1 are passed as text, 2 and 3 as flags that are false when absent, and 4 as a
// number defaulting to 0.
void SndPlay(Args& args, int32_t, Results&) {
    if (vk_SoundHub* sounds = GetSoundHub())
        sounds->Play(Text(args, 0), Text(args, 1), Flag(args, 2), Flag(args, 3), Number(args, 4, 0.0f));
}

void SndStop(Args& args, int32_t, Results&) {
    // The number in argument 1 defaults to 0 when not given.
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->Stop(Text(args, 0), Number(args, 1, 0.0f));
}

// An absent argument passes false.
void SndPauseAll(Args& args, int32_t, Results&) {
    if (vk_SoundHub* sounds = GetSoundHub()) sounds->PauseAll(Flag(args, 0));
}

constexpr vk_ScriptApiEntry functions[] = {
    {"SndPlay", SndPlay},
    {"SndStop", SndStop},
    {"SndPauseAll", SndPauseAll},
};

}  // namespace

vk_ScriptApiFamily vk_SoundFunctions() { return functions; }

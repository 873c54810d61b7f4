// Sounds on the game's four channels: effects, ambience, music and voice.

#include "game/GameScriptApi.h"
#include "media/SoundHub.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Arguments: sound name, loop, optional fade-in in seconds.
void PlayOn(const Args& args, const char* channel, bool flag) {
    if (vk_SoundHub* sounds = GetSoundHub())
        sounds->Play(Text(args, 0), channel, Flag(args, 1), flag, Number(args, 2, 0.0f));
}

void PlaySfx(Args& args, int32_t, Results&) { PlayOn(args, "sfx", true); }
void PlayEnv(Args& args, int32_t, Results&) { PlayOn(args, "env", false); }
void PlaySoundtrack(Args& args, int32_t, Results&) { PlayOn(args, "soundtrack", false); }
void PlayVoice(Args& args, int32_t, Results&) { PlayOn(args, "voice", false); }

constexpr vk_ScriptApiEntry functions[] = {
    {"PlaySfx", PlaySfx},
    {"PlayEnv", PlayEnv},
    {"PlaySoundtrack", PlaySoundtrack},
    {"PlayVoice", PlayVoice},
};

}  // namespace

vk_ScriptApiFamily vg_ChannelFunctions() { return functions; }

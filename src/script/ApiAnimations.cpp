// Animations: play, stop and pause a function, and let children ride on a
// picture of a vector-style animation. The functions of the animation
// objects' predecessors are kept so that content calling them loads: each
// says it is deprecated and does nothing.

#include "anim/Animation.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// The named animation object when it has a playback implementation.
vk_Animation* Playable(const Args& args) {
    vk_Animation* animation = ObjectOfKind<vk_Animation>(args);
    return animation && animation->GetImpl() ? animation : nullptr;
}

void AnimPlay(Args& args, int32_t, Results&) {
    if (vk_Animation* animation = Playable(args)) animation->Play(Text(args, 1), Handler(args, 2));
}

void AnimStop(Args& args, int32_t, Results&) {
    if (vk_Animation* animation = Playable(args)) animation->GetImpl()->Stop();
}

void AnimPause(Args& args, int32_t, Results&) {
    if (vk_Animation* animation = Playable(args)) animation->GetImpl()->Pause(Int(args, 1) > 0);
}

void AnimAttachChildToObj(Args& args, int32_t, Results&) {
    if (vk_Animation* animation = Playable(args)) animation->GetImpl()->AttachChildToObj(Text(args, 1), Text(args, 2));
}

constexpr vk_ScriptApiEntry functions[] = {
    {"AnimPlay", AnimPlay},
    {"AnimStop", AnimStop},
    {"AnimPause", AnimPause},
    {"AnimAttachChildToObj", AnimAttachChildToObj},
    {"FlashAnmPlay", nullptr},
    {"FlashAnmStop", nullptr},
    {"FlashAnmPause", nullptr},
    {"FlashAnmAttachChildToObj", nullptr},
    {"ComplexAnmPlay", nullptr},
    {"ComplexAnmStop", nullptr},
    {"ComplexAnmPause", nullptr},
};

}  // namespace

vk_ScriptApiFamily vk_AnimationFunctions() { return functions; }
